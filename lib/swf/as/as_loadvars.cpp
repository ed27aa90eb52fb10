/*
 * Implements the script LoadVars object: variables to send, variables received, and the HTTP
 * requests that connect them. Members a script assigns go to m_send_vars, from which
 * create_request builds the request text; decode fills m_received_vars from response text.
 * add_request takes an open connection and puts the object on the root's advance list. From then
 * on advance reads the response line by line, moving the request from status line to headers to
 * content, and end_request removes it and calls the script's handlers.
 */
#include "as/as_loadvars.h"

#include "as/as_environment.h"
#include "as/as_function.h"
#include "as/as_native.h"
#include "display/root.h"
#include "movie/log.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace swf
{

namespace
{

// The special characters in their table's order, the zero byte last.
const char s_special_characters[25] = {'$', '&', '+', ',', '/', ':', '=', '?', '@', ' ', '"', '<', '>',
                                       '#', '%', '{', '}', '|', '\\', '^', '~', '[', ']', '`', '\0'};

// Must agree with the built-in members set in the constructor. A name left out here would be
// stored as a variable to send when a script assigns it, and the method would stay in place.
const char* const s_builtin_names[] = {"addRequestHeader", "decode", "getBytesLoaded", "getBytesTotal",
                                       "load", "send", "sendAndLoad", "toString"};

const int k_max_response_line = 100000;

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool has_line_break(const ev_string& text)
{
    return std::strchr(text.c_str(), '\r') || std::strchr(text.c_str(), '\n');
}

// Handlers and methods have to keep their value as functions, while a variable to send is reduced
// to text. The comparison ignores case, so "onHTTPStatus" also covers the "onHttpStatus" that
// end_request looks up.
bool is_ordinary_member(const ev_stringi& name)
{
    if (name == "onData" || name == "onHTTPStatus" || name == "onLoad")
        return true;
    for (const char* builtin : s_builtin_names)
    {
        if (name == builtin)
            return true;
    }
    return false;
}

as_loadvars* loadvars_receiver(const fn_call& fn)
{
    return fn.this_ptr && fn.this_ptr->is(36) ? static_cast<as_loadvars*>(fn.this_ptr) : nullptr;
}

} // namespace

bool is_special_character(int c)
{
    // The loop runs over the whole array and not up to a terminator, so the zero byte at its end
    // counts as special too.
    for (const char special : s_special_characters)
    {
        if (c == static_cast<unsigned char>(special))
            return true;
    }
    return false;
}

namespace
{
// Which bytes url_encode escapes (the special characters and every byte
// from 0x80), looked up once per byte.
struct escaped_bytes
{
    bool escaped[256];
    escaped_bytes()
    {
        for (int c = 0; c < 256; ++c)
            escaped[c] = c >= 0x80 || is_special_character(c);
    }
};
// Filled by a constructor at program start. The character table it reads is a constant, ready
// before that, but an encoding done from another file's static initializer may come too early.
const escaped_bytes s_escaped;
} // namespace

// Works in place. Spaces become "%20" and not "+", though url_decode accepts both.
void url_encode(ev_string* text)
{
    static const char digits[] = "0123456789abcdef";
    // Measured first, then written into a text of its final length: one
    // pass over each byte, whatever the text's length.
    const int length = text->length();
    const char* in = text->c_str();
    // Wider than int because the encoded length can pass INT_MAX even when the text's own length
    // does not.
    long long escaped = 0;
    for (int i = 0; i < length; ++i)
    {
        escaped += s_escaped.escaped[static_cast<unsigned char>(in[i])];
    }
    // Besides saving the copy, this ensures that the output below is not empty, so &out[0] is
    // valid.
    if (escaped == 0)
        return;
    // An escaped byte grows from one character to three. "a b&c" has 5 bytes, 2 of them escaped,
    // and becomes the 9 characters "a%20b%26c".
    const long long encoded = length + 2 * escaped;
    // A text over the limit is left as it was, unencoded.
    if (encoded > INT_MAX - 16)
    {
        log_error("error: a text of %d bytes is too long to encode\n", length);
        return;
    }
    ev_string out;
    out.resize(static_cast<int>(encoded));
    char* w = &out[0];
    for (int i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        // The high four bits give the first digit and the low four the second, in lower case: byte
        // 0xE9 is written as "%e9".
        if (s_escaped.escaped[c])
        {
            *w++ = '%';
            *w++ = digits[c >> 4];
            *w++ = digits[c & 15];
        }
        else
        {
            *w++ = static_cast<char>(c);
        }
    }
    *text = out;
}

void url_decode(ev_string* text)
{
    const char* in = text->c_str();
    const int length = text->length();
    ev_string out;
    for (int i = 0; i < length; ++i)
    {
        const char c = in[i];
        if (c == '+')
        {
            out += ' ';
        }
        else if (c == '%' && length - i > 2)
        {
            // The length test above guarantees two characters after the '%'. A '%' nearer the end
            // is copied as it stands.
            const int hi = hex_digit(in[i + 1]);
            const int lo = hex_digit(in[i + 2]);
            if (hi < 0 || lo < 0)
            {
                // Only the '%' is used up and the next character is examined afresh, so "%%41"
                // decodes to "%A".
                out += '%';
                continue;
            }
            // Every byte but 0 comes back, so that what url_encode escaped
            // (UTF-8 included) survives the round trip.
            const int byte = hi * 16 + lo;
            if (byte != 0)
                out += static_cast<char>(byte);
            // Passes the two digits, even when their byte was 0 and nothing was added: "a%00b"
            // gives "ab".
            i += 2;
        }
        else
        {
            out += c;
        }
    }
    *text = out;
}

as_loadvars::as_loadvars(player* p) : as_object(p)
{
    // Starting values; set_header can store another value under the same name, and create_request
    // adds Content-Length for a POST.
    m_headers.set("Content-Type", "application/x-www-form-urlencoded");
    m_headers.set("Cache-Control", "no-cache");
    m_headers.set("User-Agent", "swfplayer");
    builtin_member("addRequestHeader", as_value(as_loadvars_addrequestheader));
    builtin_member("decode", as_value(as_loadvars_decode));
    builtin_member("getBytesLoaded", as_value(as_loadvars_getbytesloaded));
    builtin_member("getBytesTotal", as_value(as_loadvars_getbytestotal));
    builtin_member("load", as_value(as_loadvars_load));
    builtin_member("send", as_value(as_loadvars_send));
    builtin_member("sendAndLoad", as_value(as_loadvars_sendandload));
    builtin_member("toString", as_value(as_loadvars_tostring));
}

as_loadvars::~as_loadvars()
{
    // Only requests still in the list are left to free, because end_request takes its entry out
    // before deleting the connection.
    for (int i = 0; i < m_requests.size(); ++i)
        delete m_requests[i].m_connection;
}

bool as_loadvars::set_member(const ev_stringi& name, const as_value& v)
{
    if (is_ordinary_member(name))
        return as_object::set_member(name, v);
    // The value is turned into text at once, so later changes to an object assigned here do not
    // show in what is sent.
    m_send_vars.set(ev_string(name.c_str()), v.to_ev_string());
    return true;
}

bool as_loadvars::get_member(const ev_stringi& name, as_value* out)
{
    const ev_string key(name.c_str());
    ev_string text;
    // Variables the script has set come first, then received ones, then ordinary members. A
    // response that holds a name the script has assigned therefore does not change what the script
    // reads back.
    if (m_send_vars.get(key, &text) || m_received_vars.get(key, &text))
    {
        if (out)
            out->set_ev_string(text);
        return true;
    }
    return as_object::get_member(name, out);
}

bool as_loadvars::set_header(const ev_string& name, const ev_string& value)
{
    // create_header ends a header with a line break, so one inside a name or value would begin
    // another line. Such a header is refused and the stored ones stay.
    if (has_line_break(name) || has_line_break(value))
        return false;
    m_headers.set(name, value);
    return true;
}

// Reads name=value pairs separated by '&' and adds them to the received variables. Empty pairs are
// skipped, so "a=1&&b=2" gives both variables, while "a=1&b&c=3" gives only a.
void as_loadvars::decode(const ev_string& text)
{
    const char* p = text.c_str();
    while (*p)
    {
        const char* amp = std::strchr(p, '&');
        const int pair_length = amp ? static_cast<int>(amp - p) : static_cast<int>(std::strlen(p));
        if (pair_length > 0)
        {
            // The search is limited to this pair, or "b&c=3" would find the '=' of the next one.
            // The first '=' splits, so "a=b=c" sets a to "b=c".
            const char* eq = static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(pair_length)));
            // A pair without '=' ends the decoding.
            if (!eq)
                return;
            ev_string name;
            for (const char* q = p; q < eq; ++q)
                name += *q;
            ev_string value;
            for (const char* q = eq + 1; q < p + pair_length; ++q)
                value += *q;
            // Decoded only after splitting, so that an escaped '&' or '=' is part of the text and
            // not a separator.
            url_decode(&name);
            url_decode(&value);
            m_received_vars.set(name, value);
        }
        if (!amp)
            return;
        p = amp + 1;
    }
}

ev_string as_loadvars::query_of(const string_hash<ev_string>& vars)
{
    ev_string out;
    bool first = true;
    for (string_hash<ev_string>::const_iterator it = vars.begin(); it != vars.end(); ++it)
    {
        // Copies, because url_encode changes its argument and the table must keep the plain text.
        ev_string name = it->key;
        ev_string value = it->value;
        url_encode(&name);
        url_encode(&value);
        if (!first)
            out += "&";
        out += name;
        out += "=";
        out += value;
        first = false;
    }
    return out;
}

ev_string as_loadvars::to_query() const
{
    // Uses the received variables, whereas create_request sends those in m_send_vars.
    return query_of(m_received_vars);
}

ev_string as_loadvars::create_header() const
{
    ev_string out;
    for (string_hash<ev_string>::const_iterator it = m_headers.begin(); it != m_headers.end(); ++it)
    {
        out += it->key;
        out += ": ";
        out += it->value;
        out += "\r\n";
    }
    return out;
}

// Returns the full request text, or an empty one for a method other than "POST" and "GET", which
// are matched exactly.
ev_string as_loadvars::create_request(const ev_string& method, const ev_string& address)
{
    // An address holding a line break would forge lines of the request.
    if (has_line_break(address))
        return ev_string();
    const ev_string body = query_of(m_send_vars);
    ev_string out;
    if (method == "POST")
    {
        char length[16];
        std::snprintf(length, sizeof length, "%i", body.length());
        // Has to be set before create_header runs to be part of its output. It counts the encoded
        // body: a variable a with the value "x y" makes "a=x%20y", length 7.
        m_headers.set("Content-Length", length);
        out += "POST ";
        out += address;
        out += " HTTP/1.1\r\n";
        out += create_header();
        out += "\r\n";
        out += body;
    }
    else if (method == "GET")
    {
        out += "GET ";
        out += address;
        // A GET carries its variables in the address and has no body, so the blank line ends the
        // request.
        out += "?";
        out += body;
        out += " HTTP/1.1\r\n";
        out += create_header();
        out += "\r\n";
    }
    return out;
}

bool as_loadvars::parse_url(const ev_string& address, ev_string* host, ev_string* path)
{
    const char* p = address.c_str();
    if (std::strncmp(p, "http://", 7) == 0)
        p += 7;
    const char* slash = std::strchr(p, '/');
    if (!slash)
    {
        std::fprintf(stderr, "invalid url '%s'\n", address.c_str());
        return false;
    }
    ev_string h;
    for (const char* q = p; q < slash; ++q)
        h += *q;
    if (host)
        *host = h;
    if (path)
        *path = slash;
    return true;
}

// Takes the number after the first space, so "HTTP/1.1 200 OK" gives status 200. A line with no
// space, or one that starts with a space, fails the request; advance acts on that state in its
// next round.
void as_loadvars::parse_request(const ev_string& line, request_data* request)
{
    const char* space = std::strchr(line.c_str(), ' ');
    if (!space || space == line.c_str())
    {
        request->m_state = FAILED;
        return;
    }
    const long status = std::strtol(space + 1, nullptr, 10);
    // A long can be wider than int, so the value is clamped before the cast.
    request->m_status = status > INT_MAX ? INT_MAX : status < INT_MIN ? INT_MIN : static_cast<int>(status);
    request->m_state = HEADER_LINES;
}

void as_loadvars::parse_header(const ev_string& line, request_data* request)
{
    // The blank line that ends the headers is recognized with its line break still attached. Other
    // header lines are ignored.
    if (line == "\r\n")
        request->m_state = CONTENT;
}

void as_loadvars::parse_content(const ev_string& line, request_data* request)
{
    // The raw text is collected for onData, while the target's variables fill as lines arrive, so
    // they are in place before onLoad runs.
    request->m_content += line;
    if (as_loadvars* target = request->m_target.get_ptr())
        target->decode(line);
}

// Takes over the connection, which end_request or the destructor deletes. Without a root the
// request is still listed, but the object is not put on an advance list.
void as_loadvars::add_request(connection* c, as_object* owner)
{
    request_data request;
    request.m_connection = c;
    request.m_owner = owner;
    request.m_target = this;
    m_requests.push_back(request);
    if (root* r = get_root())
        r->get_advance_listeners().add(this);
}

void as_loadvars::advance(float)
{
    // A handler run by end_request may drop the last other reference to this object, which
    // end_request still uses afterwards.
    const smart_ptr<as_loadvars> hold(this);
    for (int i = 0; i < m_requests.size(); ++i)
    {
        request_data& request = m_requests[i];
        while (request.m_connection && request.m_connection->is_open())
        {
            ev_string line;
            const int got = request.m_connection->read_line(&line, k_max_response_line);
            if (got < 0 || request.m_state == FAILED)
            {
                // Removes the entry that the reference above points to and may run handlers that
                // change the list, so neither the reference nor the index can be used after it;
                // hence the return.
                end_request(i);
                return;
            }
            switch (request.m_state)
            {
            case STATUS_LINE:
                parse_request(line, &request);
                break;
            case HEADER_LINES:
                parse_header(line, &request);
                break;
            // Only content is left for this case, as a failed request has been ended above.
            default:
                parse_content(line, &request);
                break;
            }
        }
    }
}

void as_loadvars::end_request(int index)
{
    // The request leaves the list before any handler runs, so that a
    // handler adding or ending requests finds the list whole.
    request_data request = m_requests[index];
    // The local copy now holds the only listed pointer to the connection, so the destructor cannot
    // delete it a second time.
    m_requests.remove(index);
    if (as_loadvars* target = request.m_target.get_ptr())
    {
        // Keeps the target alive through all three calls, whatever its handlers release.
        const smart_ptr<as_loadvars> hold(target);
        struct handler
        {
            const char* name;
            as_value argument;
        };
        // The arguments are settled before the first handler runs. The order is status, then
        // success, then the raw content.
        const handler handlers[] = {{"onHttpStatus", as_value(request.m_status)},
                                    {"onLoad", as_value(request.m_state != FAILED)},
                                    {"onData", as_value(request.m_content.c_str())}};
        for (const handler& h : handlers)
        {
            as_value fn;
            if (!target->get_member(h.name, &fn))
                continue;
            // A new environment for each handler: its stack holds just the one argument, so the
            // top index is where the call's arguments start.
            as_environment env(get_player());
            env.push(h.argument);
            call_method(fn, &env, as_value(target), 1, env.get_top_index());
        }
    }
    if (root* r = get_root())
        r->get_advance_listeners().remove(this);
    delete request.m_connection;
}

void as_global_loadvars_ctor(const fn_call& fn)
{
    // Held by a smart pointer so that the new object is freed again when the caller discards the
    // result.
    const smart_ptr<as_loadvars> made = new as_loadvars(fn.get_player());
    if (fn.result)
        fn.result->set_as_object(made.get_ptr());
}

void as_loadvars_addrequestheader(const fn_call& fn)
{
    as_loadvars* lv = loadvars_receiver(fn);
    // Both arguments must already be strings; a number is not converted. A header that set_header
    // refuses is dropped without telling the script.
    if (!lv || fn.nargs != 2 || !native_arg(fn, 0).is_string() || !native_arg(fn, 1).is_string())
        return;
    lv->set_header(native_arg(fn, 0).to_ev_string(), native_arg(fn, 1).to_ev_string());
}

void as_loadvars_decode(const fn_call& fn)
{
    as_loadvars* lv = loadvars_receiver(fn);
    if (!lv || fn.nargs < 1)
        return;
    lv->decode(native_arg(fn, 0).to_ev_string());
}

void as_loadvars_getbytesloaded(const fn_call&) {}

void as_loadvars_getbytestotal(const fn_call&) {}

void as_loadvars_load(const fn_call& fn)
{
    // Judges the arguments alone: a missing or null address gives false.
    if (fn.result)
        fn.result->set_bool(fn.nargs >= 1 && !native_arg(fn, 0).is_null());
}

void as_loadvars_send(const fn_call&) {}

void as_loadvars_sendandload(const fn_call& fn)
{
    if (fn.result)
        fn.result->set_bool(fn.nargs >= 2);
}

void as_loadvars_tostring(const fn_call& fn)
{
    as_loadvars* lv = loadvars_receiver(fn);
    // After decode("b=x+y") this gives "b=x%20y", since the stored value is the decoded "x y" and
    // is encoded anew.
    if (lv && fn.result)
        fn.result->set_ev_string(lv->to_query());
}

} // namespace swf

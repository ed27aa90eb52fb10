// LoadVars: name/value variables that URL-encode into a query or form body
// and decode back, the text of an HTTP/1.1 request made from them, and a
// line reader of the response that fills the variables and calls the
// script's handlers. The player has no transport: nothing opens a
// connection, and the global object has no LoadVars constructor; a
// connection given to add_request feeds the reader.
#pragma once

#include "as/as_object.h"
#include "base/container.h"
#include "base/ev_string.h"
#include "base/smart_ptr.h"

namespace swf
{

struct fn_call;

// The 24 characters URL encoding escapes, and the zero byte.
bool is_special_character(int c);
// In place: special characters and bytes from 0x80 on become '%' and two
// lower-case hexadecimal digits.
void url_encode(ev_string* text);
// In place: '+' becomes a space, '%' and two hexadecimal digits the byte
// they give (a zero byte is dropped); any other '%' stays.
void url_decode(ev_string* text);

class as_loadvars : public as_object
{
public:
    // Where a request reads its response, one line at a time.
    class connection
    {
    public:
        virtual ~connection() {}
        virtual bool is_open() = 0;
        // The next line, its end included, of at most max_bytes; the
        // line's length, or -1 when no line can be read.
        virtual int read_line(ev_string* line, int max_bytes) = 0;
    };

    enum request_state
    {
        STATUS_LINE = 0,
        HEADER_LINES = 1,
        CONTENT = 2,
        FAILED = 3
    };

    // One request in progress.
    struct request_data
    {
        request_data() : m_connection(nullptr), m_state(STATUS_LINE), m_status(0) {}

        smart_ptr<as_object> m_owner;
        // Owned; deleted when the request ends.
        connection* m_connection;
        weak_ptr<as_loadvars> m_target;
        int m_state;
        int m_status;
        ev_string m_content;
    };

    // The three default headers and the eight built-in methods.
    explicit as_loadvars(player* p);
    ~as_loadvars() override;

    bool is(int class_id) const override { return class_id == 36 || as_object::is(class_id); }
    // The handlers (onData, onHTTPStatus, onLoad) and the built-in methods'
    // names are ordinary members; any other name sets a variable to send,
    // as text.
    bool set_member(const ev_stringi& name, const as_value& v) override;
    // The variables to send, then those received, then the members.
    bool get_member(const ev_stringi& name, as_value* out) override;
    // Reads what each open connection has; a request that ends calls the
    // handlers and goes, and the step ends there.
    void advance(float delta) override;

    // Sets a request header; false (and nothing set) for a name or value
    // holding a line break, which would forge lines of the request.
    bool set_header(const ev_string& name, const ev_string& value);
    // name=value&... into the received variables.
    void decode(const ev_string& text);
    // The query text of the received variables (toString).
    ev_string to_query() const;
    // "POST" or "GET" of the variables to send to the address; empty for
    // another method, or an address holding a line break.
    ev_string create_request(const ev_string& method, const ev_string& address);
    // One "name: value\r\n" line per header.
    ev_string create_header() const;
    // Host and path of an address (an "http://" prefix skipped); false,
    // with a line on the standard error stream, without a path.
    static bool parse_url(const ev_string& address, ev_string* host, ev_string* path);
    // The response reader's steps for states 0, 1 and 2.
    static void parse_request(const ev_string& line, request_data* request);
    static void parse_header(const ev_string& line, request_data* request);
    void parse_content(const ev_string& line, request_data* request);
    // Nothing loads or sends: both give true.
    bool load() { return true; }
    bool send_and_load() { return true; }

    // A request reading its response from `c` (owned from now on); the
    // LoadVars listens to its root's advance while one is open.
    void add_request(connection* c, as_object* owner);
    int get_request_count() const { return m_requests.size(); }

    const string_hash<ev_string>& get_headers() const { return m_headers; }
    const string_hash<ev_string>& get_send_vars() const { return m_send_vars; }
    const string_hash<ev_string>& get_received_vars() const { return m_received_vars; }

private:
    static ev_string query_of(const string_hash<ev_string>& vars);
    // Calls the handlers, then lets the request go.
    void end_request(int index);

    string_hash<ev_string> m_headers;
    string_hash<ev_string> m_send_vars;
    string_hash<ev_string> m_received_vars;
    array<request_data> m_requests;
};

void as_global_loadvars_ctor(const fn_call& fn);
void as_loadvars_addrequestheader(const fn_call& fn);
void as_loadvars_decode(const fn_call& fn);
void as_loadvars_getbytesloaded(const fn_call& fn);
void as_loadvars_getbytestotal(const fn_call& fn);
void as_loadvars_load(const fn_call& fn);
void as_loadvars_send(const fn_call& fn);
void as_loadvars_sendandload(const fn_call& fn);
void as_loadvars_tostring(const fn_call& fn);

} // namespace swf

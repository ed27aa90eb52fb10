// LoadVars: URL encoding and decoding, variables as members, the request
// texts, addresses, and the response reader fed by a connection the test
// fills.
#include "ScriptTestSupport.h"

#include "as/as_loadvars.h"
#include "as/as_native.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace
{

using namespace astest;

// Lines handed out one a read while open; -1 once they are used up.
class TestConnection : public swf::as_loadvars::connection
{
public:
    // The flag is kept as a plain pointer and written by the destructor, so the test's bool must
    // outlive the connection.
    TestConnection(std::deque<std::string> lines, bool* deleted) : m_lines(std::move(lines)), m_deleted(deleted) {}
    // Deletion is reported because the test gives its connection away as a raw pointer and
    // afterwards has no other way to see that the reader freed it.
    ~TestConnection() override { *m_deleted = true; }

    bool is_open() override { return m_open; }
    int read_line(swf::ev_string* line, int max_bytes) override
    {
        // Pins the line limit the reader asks for. Another value fails the test, but the line is
        // still delivered.
        EXPECT_EQ(100000, max_bytes);
        if (m_lines.empty())
            return -1;
        *line = m_lines.front().c_str();
        // Popped after the assignment, because c_str() points into the string that pop_front
        // destroys.
        m_lines.pop_front();
        // The result is the length of the line, so "&c=3" gives 4, and the end of input needs the
        // separate value -1.
        return line->length();
    }

    // Public so that a test can hold the connection closed across one advance and open it before
    // the next.
    bool m_open = true;

private:
    std::deque<std::string> m_lines;
    bool* m_deleted;
};

// The tests use an object in two ways: call() runs its methods as a script would, with the
// arguments on an environment's stack, and the getters for send variables, received variables and
// headers show what those calls stored. Variables set through set_member are kept apart from those
// that arrive through decode or a response. Responses need no network, since add_request takes a
// TestConnection and advance reads it.
class LoadVarsTest : public ScriptTest
{
protected:
    swf::smart_ptr<swf::as_loadvars> make() { return new swf::as_loadvars(m_player.get_ptr()); }

    // Calls a built-in method of the LoadVars with the arguments.
    swf::as_value call(swf::as_object* lv, const char* method, const std::vector<swf::as_value>& args)
    {
        // The method is looked up as a member of the object itself, so call() can't be used to run
        // a method on a foreign receiver; the test that needs this builds the call by hand.
        swf::as_value fn;
        EXPECT_TRUE(lv->get_member(method, &fn)) << method;
        swf::as_environment env(m_player.get_ptr());
        // Pushed last to first, so that the first argument ends on top of the stack, at the index
        // passed below. For ("X-A", "1") the "1" goes in first and "X-A" lies above it.
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            env.push(*it);
        return swf::call_method(fn, &env, swf::as_value(lv), static_cast<int>(args.size()), env.get_top_index());
    }

    static std::string encoded(const std::string& text)
    {
        // Built from c_str(), so a text holding a zero byte would be cut there before it is
        // encoded.
        swf::ev_string s(text.c_str());
        swf::url_encode(&s);
        return s.c_str();
    }
    static std::string decoded(const std::string& text)
    {
        swf::ev_string s(text.c_str());
        swf::url_decode(&s);
        return s.c_str();
    }
    static std::string received(swf::as_loadvars* lv, const char* name)
    {
        swf::ev_string v;
        return lv->get_received_vars().get(name, &v) ? v.c_str() : "<none>";
    }
};

TEST_F(LoadVarsTest, DecodingVariables)
{
    struct Case
    {
        const char* text;
        std::vector<std::pair<const char*, const char*>> vars;
    };
    // Empty pieces between ampersands are skipped, but a piece without "=" ends the decoding: in
    // "a=1&junk&b=2" the b is never stored. The first "=" separates name and value, so "w==" gives
    // w the value "=". Names are decoded like values, "+" becomes a space, a malformed escape
    // stays as written, and %00 leaves no byte behind.
    const Case cases[] = {
        {"a=1&b=x%20y", {{"a", "1"}, {"b", "x y"}}},
        {"&&a=1", {{"a", "1"}}},
        {"a=1&junk&b=2", {{"a", "1"}}},
        {"v=100%", {{"v", "100%"}}},
        {"v=%zz", {{"v", "%zz"}}},
        {"v=%41", {{"v", "A"}}},
        {"v=a+b&n%61me=%c3%a9", {{"v", "a b"}, {"name", "\xC3\xA9"}}},
        {"v=%00x&w==", {{"v", "x"}, {"w", "="}}},
    };
    for (const Case& c : cases)
    {
        // A fresh object for each text, because the size check below counts what the object holds
        // in total.
        swf::smart_ptr<swf::as_loadvars> lv = make();
        call(lv.get_ptr(), "decode", {swf::as_value(c.text)});
        EXPECT_EQ(static_cast<int>(c.vars.size()), lv->get_received_vars().size()) << c.text;
        for (const auto& v : c.vars)
            EXPECT_EQ(v.second, received(lv.get_ptr(), v.first)) << c.text;
    }
}

TEST_F(LoadVarsTest, EncodingAndItsRoundTrip)
{
    // A space is written as %20 and not as "+", although the decoder accepts both. A real plus
    // sign must therefore be escaped as %2b, or it would come back as a space.
    EXPECT_EQ("a%20b%26c", encoded("a b&c"));
    EXPECT_EQ("%c3%a9", encoded("\xC3\xA9"));
    EXPECT_EQ("%24%26%2b%2c%2f%3a%3d%3f%40%20%22%3c%3e%23%25%7b%7d%7c%5c%5e%7e%5b%5d%60",
              encoded("$&+,/:=?@ \"<>#%{}|\\^~[]`"));
    EXPECT_EQ("az09-_.!*'();", encoded("az09-_.!*'();"));
    // Every byte the encoder escapes comes back, UTF-8 included.
    for (const char* text : {"caf\xC3\xA9 & cr\xC3\xA8me", "\xE2\x82\xAC 100%", "\xFF\x80\x7F"})
        EXPECT_EQ(text, decoded(encoded(text)));
    // An escape needs two hexadecimal digits. Here one is missing, both are missing, or the first
    // is not a digit, and the text passes through unchanged.
    EXPECT_EQ("%4", decoded("%4"));
    EXPECT_EQ("%", decoded("%"));
    EXPECT_EQ("%g1x", decoded("%g1x"));
    EXPECT_TRUE(swf::is_special_character(0));
    EXPECT_FALSE(swf::is_special_character('a'));
}

TEST_F(LoadVarsTest, VariablesAreStringsAndNotMembers)
{
    swf::smart_ptr<swf::as_loadvars> lv = make();
    EXPECT_TRUE(lv->is(36));
    EXPECT_TRUE(lv->is(0));
    EXPECT_FALSE(lv->is(3));
    EXPECT_STREQ("", call(lv.get_ptr(), "toString", {}).to_string());
    // The number 5 is stored as the text "5", which is why the value read back is a string.
    lv->set_member("name", swf::as_value(5));
    swf::as_value v;
    ASSERT_TRUE(lv->get_member("name", &v));
    EXPECT_TRUE(v.is_string());
    EXPECT_STREQ("5", v.to_string());
    // Variables are case-sensitive; members are not.
    EXPECT_FALSE(lv->get_member("NAME", &v));
    EXPECT_EQ(0, lv->count_enumerable_members());
    // Handlers are members.
    int calls = 0;
    // Set as ONLOAD and found as onLoad, so handler names ignore case. The count of send variables
    // stays at 1, which shows that the handler was not stored as a variable to send.
    lv->set_member("ONLOAD", swf::as_value(constantFunction(swf::as_value(), &calls).get_ptr()));
    EXPECT_TRUE(lv->get_member("onLoad", &v));
    EXPECT_TRUE(v.is_function());
    EXPECT_EQ(1, lv->get_send_vars().size());
    // A received variable reads the same way, after the ones to send.
    call(lv.get_ptr(), "decode", {swf::as_value("x=1&name=6")});
    // The comma makes get_member fill v before to_string reads it. The name is held twice, as 5 to
    // send and as 6 received, and 5 is the answer; x exists only as received.
    EXPECT_STREQ("5", (lv->get_member("name", &v), v).to_string());
    EXPECT_STREQ("1", (lv->get_member("x", &v), v).to_string());
    // Nothing is set on this object, so its text shows that toString writes received variables
    // too. With a single variable the result does not depend on any order.
    swf::smart_ptr<swf::as_loadvars> single = make();
    call(single.get_ptr(), "decode", {swf::as_value("x=1")});
    EXPECT_STREQ("x=1", call(single.get_ptr(), "toString", {}).to_string());
}

TEST_F(LoadVarsTest, MethodsAnswerAsTheyMay)
{
    swf::smart_ptr<swf::as_loadvars> lv = make();
    // A null value differs from a missing argument, and load refuses both.
    swf::as_value null;
    null.set_as_object(nullptr);
    EXPECT_TRUE(call(lv.get_ptr(), "load", {swf::as_value("a.txt")}).to_bool());
    EXPECT_FALSE(call(lv.get_ptr(), "load", {null}).to_bool());
    EXPECT_FALSE(call(lv.get_ptr(), "load", {}).to_bool());
    // Two arguments are needed, the address and the object that receives the answer. The sender
    // may name itself as the receiver.
    EXPECT_FALSE(call(lv.get_ptr(), "sendAndLoad", {swf::as_value("a")}).to_bool());
    EXPECT_TRUE(call(lv.get_ptr(), "sendAndLoad", {swf::as_value("a"), swf::as_value(lv.get_ptr())}).to_bool());
    EXPECT_TRUE(call(lv.get_ptr(), "send", {swf::as_value("a")}).is_undefined());
    EXPECT_TRUE(call(lv.get_ptr(), "getBytesLoaded", {}).is_undefined());
    EXPECT_TRUE(call(lv.get_ptr(), "getBytesTotal", {}).is_undefined());
    EXPECT_TRUE(lv->load());
    EXPECT_TRUE(lv->send_and_load());

    // A header is stored when name and value are both texts: the number 2 and the missing value
    // leave no entry. User-Agent is replaced and not added, so the count below is four: X-A,
    // User-Agent and two entries the object has from the start.
    call(lv.get_ptr(), "addRequestHeader", {swf::as_value("X-A"), swf::as_value("1")});
    call(lv.get_ptr(), "addRequestHeader", {swf::as_value("X-B"), swf::as_value(2)});
    call(lv.get_ptr(), "addRequestHeader", {swf::as_value("X-C")});
    call(lv.get_ptr(), "addRequestHeader", {swf::as_value("User-Agent"), swf::as_value("other")});
    swf::ev_string value;
    EXPECT_TRUE(lv->get_headers().get("X-A", &value));
    EXPECT_FALSE(lv->get_headers().get("X-B", &value));
    EXPECT_FALSE(lv->get_headers().get("X-C", &value));
    ASSERT_TRUE(lv->get_headers().get("User-Agent", &value));
    EXPECT_STREQ("other", value.c_str());
    EXPECT_EQ(4, lv->get_headers().size());

    // A line break in a header would forge request lines: refused.
    call(lv.get_ptr(), "addRequestHeader", {swf::as_value("X-D"), swf::as_value("v\r\nEvil: 1")});
    // The name is checked like the value, and a lone line feed is enough to refuse it.
    call(lv.get_ptr(), "addRequestHeader", {swf::as_value("X-E\n"), swf::as_value("v")});
    EXPECT_EQ(4, lv->get_headers().size());

    // A receiver of another class: nothing.
    swf::smart_ptr<swf::as_object> other = newObject();
    swf::as_value fn;
    // The function is taken from the LoadVars but called with a plain object as its receiver. It
    // must check what it was called on before it stores "q=1".
    lv->get_member("decode", &fn);
    swf::as_environment env(m_player.get_ptr());
    env.push(swf::as_value("q=1"));
    swf::call_method(fn, &env, swf::as_value(other.get_ptr()), 1, env.get_top_index());
    EXPECT_EQ(0, other->count_enumerable_members());

    swf::as_value made;
    // The constructor is called directly with no arguments and leaves the new object in made,
    // because scripts can't reach it by name here.
    swf::as_global_loadvars_ctor(swf::fn_call(&made, nullptr, nullptr, &env, 0, 0));
    ASSERT_TRUE(made.to_object());
    EXPECT_TRUE(made.to_object()->is(36));
    // The global object has no LoadVars.
    EXPECT_FALSE(m_player->get_global()->get_member("LoadVars", &fn));
}

TEST_F(LoadVarsTest, RequestTexts)
{
    swf::smart_ptr<swf::as_loadvars> lv = make();
    lv->set_member("a", swf::as_value(1));
    const std::string headers = lv->create_header().c_str();
    EXPECT_NE(std::string::npos, headers.find("Content-Type: application/x-www-form-urlencoded\r\n"));
    EXPECT_NE(std::string::npos, headers.find("Cache-Control: no-cache\r\n"));
    EXPECT_NE(std::string::npos, headers.find("User-Agent: swfplayer\r\n"));

    const std::string post = lv->create_request("POST", "/p").c_str();
    EXPECT_EQ(0u, post.find("POST /p HTTP/1.1\r\n"));
    // The line break in front of the name makes sure the header starts a line of its own. The
    // length 3 is that of the body "a=1".
    EXPECT_NE(std::string::npos, post.find("\r\nContent-Length: 3\r\n"));
    // The last 7 characters are the 4 of the blank line and the 3 of the body, so nothing may
    // follow the variables.
    EXPECT_EQ(post.size() - 7, post.rfind("\r\n\r\na=1"));

    // GET keeps the Content-Length an earlier POST left.
    const std::string get = lv->create_request("GET", "/g").c_str();
    // For GET the variables go into the address after a question mark, and the text ends with the
    // blank line, without a body.
    EXPECT_EQ(0u, get.find("GET /g?a=1 HTTP/1.1\r\n"));
    EXPECT_NE(std::string::npos, get.find("Content-Length: 3\r\n"));
    EXPECT_EQ(get.size() - 4, get.rfind("\r\n\r\n"));

    // A method other than GET and POST gives an empty text, the same answer as a refused address.
    EXPECT_STREQ("", lv->create_request("PUT", "/p").c_str());
    // A line break in the address: no request at all.
    EXPECT_STREQ("", lv->create_request("GET", "/p HTTP/1.1\r\nHost: evil\r\n").c_str());
    EXPECT_STREQ("", lv->create_request("POST", "/p\n").c_str());
}

TEST_F(LoadVarsTest, ParsingAddresses)
{
    struct Case
    {
        const char* address;
        bool ok;
        const char* host;
        const char* path;
    };
    // A path is required: without a slash after the host the address is refused. The scheme is
    // dropped, the query stays in the path, and an address that begins with a slash has an empty
    // host.
    const Case cases[] = {
        {"http://example.org/a/b?c=1", true, "example.org", "/a/b?c=1"},
        {"example.org/", true, "example.org", "/"},
        {"/local", true, "", "/local"},
        {"http://example.org", false, "-", "-"},
        {"nowhere", false, "-", "-"},
    };
    for (const Case& c : cases)
    {
        // Both outputs start as "-", so the failing rows prove that parse_url leaves them
        // untouched when it refuses an address.
        swf::ev_string host("-");
        swf::ev_string path("-");
        EXPECT_EQ(c.ok, swf::as_loadvars::parse_url(c.address, &host, &path)) << c.address;
        EXPECT_STREQ(c.host, host.c_str()) << c.address;
        EXPECT_STREQ(c.path, path.c_str()) << c.address;
    }
}

TEST_F(LoadVarsTest, ResponseReaderCallsTheHandlersInOrder)
{
    swf::smart_ptr<swf::as_loadvars> lv = make();
    std::vector<std::string> calls;
    // Each handler appends its label and first argument to one shared list, so the list shows the
    // order of the calls as well as their values.
    const auto handler = [&](const char* name) {
        return swf::as_value(newFunction([&calls, name](const swf::fn_call& fn) {
                                 calls.push_back(std::string(name) + "(" + fn.arg(0).to_string() + ")");
                             }).get_ptr());
    };
    lv->set_member("onData", handler("onData"));
    lv->set_member("onLoad", handler("onLoad"));
    lv->set_member("onHTTPStatus", handler("onHttpStatus"));

    bool deleted = false;
    // The status follows two spaces and a minus sign and is still read, as -404. The content comes
    // in two reads and must be joined before decoding, or "&c=3" would not belong to the same
    // text.
    TestConnection* c = new TestConnection({"HTTP/1.1  -404 Not Found\r\n", "Server: x\r\n", "\r\n", "a=1&b=2",
                                            "&c=3"},
                                           &deleted);
    c->m_open = false;
    swf::smart_ptr<swf::as_object> owner = newObject();
    // Taken before the request is added: a pending request holds one reference to its owner and
    // gives it back when it ends.
    const int ownerRefs = owner->get_ref_count();
    // From here the LoadVars owns the connection and deletes it when the request is finished, so c
    // may not be used after the second advance.
    lv->add_request(c, owner.get_ptr());
    EXPECT_EQ(ownerRefs + 1, owner->get_ref_count());
    // A closed connection waits.
    lv->advance(0.1f);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(1, lv->get_request_count());
    c->m_open = true;
    lv->advance(0.1f);
    // One advance reads the whole response. onLoad hears true despite the status -404, since a
    // readable status line and not its number decides success, and onData gets the raw joined
    // text.
    EXPECT_EQ((std::vector<std::string>{"onHttpStatus(-404)", "onLoad(true)", "onData(a=1&b=2&c=3)"}), calls);
    EXPECT_EQ("1", received(lv.get_ptr(), "a"));
    EXPECT_EQ("3", received(lv.get_ptr(), "c"));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(ownerRefs, owner->get_ref_count());
    EXPECT_EQ(0, lv->get_request_count());

    // A status line without a space fails the request: onLoad hears false.
    calls.clear();
    // The first connection set the flag, so it must be cleared to show that the second one is
    // deleted too.
    deleted = false;
    // A status line that begins with a space also fails, and the status stays 0. The request has
    // no owner, which is allowed.
    lv->add_request(new TestConnection({" 200 starts with a space\r\n", "a=9"}, &deleted), nullptr);
    lv->advance(0.1f);
    EXPECT_EQ((std::vector<std::string>{"onHttpStatus(0)", "onLoad(false)", "onData()"}), calls);
    // The content of a failed request is not decoded, and what the earlier response stored is
    // kept.
    EXPECT_EQ("1", received(lv.get_ptr(), "a"));
    EXPECT_TRUE(deleted);
}

TEST_F(LoadVarsTest, RequestStepsOneByOne)
{
    // The parse steps are static and work on the request data alone. A good status line moves the
    // state to the headers, a header line leaves it there, and the blank line moves it on to the
    // content.
    swf::as_loadvars::request_data request;
    swf::as_loadvars::parse_request("HTTP/1.1 200 OK\r\n", &request);
    EXPECT_EQ(200, request.m_status);
    EXPECT_EQ(swf::as_loadvars::HEADER_LINES, request.m_state);
    swf::as_loadvars::parse_header("Content-Type: text/plain\r\n", &request);
    EXPECT_EQ(swf::as_loadvars::HEADER_LINES, request.m_state);
    swf::as_loadvars::parse_header("\r\n", &request);
    EXPECT_EQ(swf::as_loadvars::CONTENT, request.m_state);
    // A status too large for an int stops at 2147483647 instead of wrapping.
    swf::as_loadvars::request_data huge;
    swf::as_loadvars::parse_request("HTTP/1.1 99999999999999999999\r\n", &huge);
    EXPECT_EQ(2147483647, huge.m_status);
    swf::as_loadvars::request_data bad;
    swf::as_loadvars::parse_request("HTTP/1.1\r\n", &bad);
    EXPECT_EQ(swf::as_loadvars::FAILED, bad.m_state);
}

} // namespace

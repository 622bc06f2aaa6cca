// Needs Linux: RealtimeKit is a service of the Linux desktop's system bus.
//
// The sound thread's requests to RealtimeKit, on a private bus of our own
// (dbus-daemon) given as the system bus, with a stand-in for the service that
// answers as the real one does and keeps what it was asked: the method and its
// signature, the thread's id, the priority or nice value, and the process's
// RLIMIT_RTTIME at the moment of the request.
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "harness/process.h"
#include "platform/realtime_kit.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kObject = "/org/freedesktop/RealtimeKit1";
// Calls on this interface are property reads. Answer sends them to AnswerProperty before it
// records anything, so they do not count among the requests a test inspects.
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr auto kBusStartLimit = 10s;
constexpr auto kPollPeriod = 10ms;

// What the service says of itself, and whether it grants requests.
struct ServiceRules {
    // Each field has a working default, so a case names just the one it changes; {.grants = false}
    // still reports a maximum priority of 20 and a least nice value of -15.
    int32_t maxRealtimePriority = 20;
    int32_t minNiceLevel = -15;
    int64_t rtTimeUSecMax = 200000;
    bool grants = true;
};

struct Request {
    std::string method;
    std::string signature;
    uint64_t thread = 0;
    // Wide and signed, so that one field holds either an unsigned priority or a negative nice
    // value.
    int64_t value = 0;
    rlimit rtTime{};  // the process's, when the request arrived
};

// The kernel's id of the calling thread, not the pthread handle; the tests compare it with the id
// that arrives in the request.
pid_t ThisThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// A dbus-daemon on a socket of its own, stopped by its process id.
class PrivateBus {
public:
    // Spawn gives back a process id while the daemon may still be starting, so the constructor
    // polls for the socket file every 10 ms, for 10 s at most. Running out of time raises no error
    // here: Running() then gives false, and SetUp turns that into a failure.
    PrivateBus()
    {
        char name[] = "/tmp/vornak-rtkit-XXXXXX";
        folder_ = mkdtemp(name) != nullptr ? name : "";
        const std::string socket = folder_ + "/bus";
        address_ = "unix:path=" + socket;
        // With --nofork the daemon stays the process that was spawned, so pid_ is the one to stop;
        // --address puts its socket in this object's own folder instead of where the configuration
        // says.
        pid_ = Spawn({{"dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf", "--address=" + address_,
                       "--nofork", "--nopidfile", "--nosyslog"}});
        const auto deadline = HarnessClock::now() + kBusStartLimit;
        while (!std::filesystem::exists(socket) && HarnessClock::now() < deadline)
            std::this_thread::sleep_for(kPollPeriod);
    }
    ~PrivateBus()
    {
        // The daemon is stopped first, then the folder that holds its socket is removed.
        if (pid_ > 0)
            Stop(pid_, SIGTERM, 2s);
        std::filesystem::remove_all(folder_);
    }
    const std::string& Address() const { return address_; }
    bool Running() const { return pid_ > 0 && std::filesystem::exists(folder_ + "/bus"); }

private:
    std::string folder_;
    std::string address_;
    pid_t pid_ = -1;
};

// The stand-in service: owns RealtimeKit's name on the bus and answers on a
// thread of its own.
class StandInRealtimeKit {
public:
    // The connection is private, not one libdbus shares within the process, so this object may
    // close it. Registering with the bus has to come before asking for a name. The thread starts
    // only once the name is owned; until then the constructor alone uses the connection.
    StandInRealtimeKit(const std::string& address, ServiceRules rules) : rules_(rules)
    {
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(address.c_str(), &error);
        if (connection_ != nullptr && dbus_bus_register(connection_, &error))
            named_ = dbus_bus_request_name(connection_, kService, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
                     DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        dbus_error_free(&error);
        if (named_)
            thread_ = std::thread([this] { Serve(); });
    }
    ~StandInRealtimeKit()
    {
        // The order matters: Serve uses the connection until it returns, so the thread is joined
        // before the connection is closed. An idle Serve notices the flag within about 20 ms, its
        // read timeout. A private connection must be closed before its last reference is dropped.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (connection_ != nullptr) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
        }
    }
    bool Named() const { return named_; }
    // Gives a copy made under the lock, because the service's thread may be adding to the list.
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }

private:
    void Serve()
    {
        // Waits up to 20 ms for traffic and gives false once the connection is lost, which also
        // ends the thread. One read can bring in several messages, so the inner loop empties the
        // queue before waiting again.
        while (!stop_ && dbus_connection_read_write(connection_, 20)) {
            while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
                Answer(message);
                dbus_message_unref(message);
            }
        }
    }

    void Answer(DBusMessage* message)
    {
        // The bus also sends signals, such as the one that tells of the acquired name; they want
        // no reply and are not recorded.
        if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
            return;
        if (dbus_message_is_method_call(message, kProperties, "Get"))
            return AnswerProperty(message);
        Request request;
        request.method = dbus_message_get_member(message);
        request.signature = dbus_message_get_signature(message);
        // The service runs in the test's own process and the limit belongs to the whole process,
        // so this reads what the caller has set. It is read before the reply goes out.
        getrlimit(RLIMIT_RTTIME, &request.rtTime);
        DBusMessageIter args;
        // Takes a thread id followed by an unsigned or a signed 32-bit number. Arguments of
        // another shape leave the zeros in place, and the request is still recorded with its
        // signature.
        if (dbus_message_iter_init(message, &args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_UINT64) {
            dbus_message_iter_get_basic(&args, &request.thread);
            dbus_message_iter_next(&args);
            if (dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_UINT32) {
                dbus_uint32_t value = 0;
                dbus_message_iter_get_basic(&args, &value);
                request.value = value;
            } else if (dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_INT32) {
                dbus_int32_t value = 0;
                dbus_message_iter_get_basic(&args, &value);
                request.value = value;
            }
        }
        {
            // Recorded before the reply is sent, so a caller that has its answer finds the request
            // in Requests().
            std::lock_guard<std::mutex> hold(lock_);
            requests_.push_back(request);
        }
        DBusMessage* reply = rules_.grants ? dbus_message_new_method_return(message)
                                           : dbus_message_new_error(message, DBUS_ERROR_ACCESS_DENIED, "refused");
        Send(reply);
    }

    void AnswerProperty(DBusMessage* message)
    {
        const char* interface = nullptr;
        const char* name = nullptr;
        // If the arguments are not two strings, name stays null, the property becomes empty and
        // the reply is the unknown-property error. The interface is read only to reach the second
        // argument.
        dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                              DBUS_TYPE_INVALID);
        const std::string property = name != nullptr ? name : "";
        DBusMessage* reply = dbus_message_new_method_return(message);
        DBusMessageIter args, variant;
        dbus_message_iter_init_append(reply, &args);
        if (property == "MaxRealtimePriority" || property == "MinNiceLevel") {
            dbus_int32_t value = property == "MaxRealtimePriority" ? rules_.maxRealtimePriority : rules_.minNiceLevel;
            // A property's value travels inside a variant whose declared type must match the value
            // appended: 32-bit for these two, 64-bit for the run limit. The container is closed
            // before the reply is sent.
            dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, DBUS_TYPE_INT32_AS_STRING, &variant);
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT32, &value);
            dbus_message_iter_close_container(&args, &variant);
        } else if (property == "RTTimeUSecMax") {
            dbus_int64_t value = rules_.rtTimeUSecMax;
            dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, DBUS_TYPE_INT64_AS_STRING, &variant);
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT64, &value);
            dbus_message_iter_close_container(&args, &variant);
        } else {
            // The reply prepared above is dropped unsent, and an error takes its place.
            dbus_message_unref(reply);
            reply = dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_PROPERTY, property.c_str());
        }
        Send(reply);
    }

    // Takes over the caller's reference to the reply. The flush writes it out at once instead of
    // leaving it for the next turn of Serve.
    void Send(DBusMessage* reply)
    {
        dbus_connection_send(connection_, reply, nullptr);
        dbus_connection_flush(connection_);
        dbus_message_unref(reply);
    }

    ServiceRules rules_;
    DBusConnection* connection_ = nullptr;
    bool named_ = false;
    // Atomic because the destructor sets it while the service's thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::vector<Request> requests_;
};

// The private bus given as the system bus, and the process's RLIMIT_RTTIME
// put back afterwards.
class RealtimeKit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus_.Running()) << "dbus-daemon did not make its socket";
        getrlimit(RLIMIT_RTTIME, &savedRtTime_);
        const char* before = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        // Kept apart from the text, since an empty value and an unset variable are put back
        // differently.
        hadAddress_ = before != nullptr;
        if (hadAddress_)
            savedAddress_ = before;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.Address().c_str(), 1);
    }
    void TearDown() override
    {
        setrlimit(RLIMIT_RTTIME, &savedRtTime_);
        if (hadAddress_)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", savedAddress_.c_str(), 1);
        else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    PrivateBus bus_;

private:
    rlimit savedRtTime_{};
    bool hadAddress_ = false;
    std::string savedAddress_;
};

// The priority expected at the service is the smaller of the one asked for and its maximum: 4
// asked with a maximum of 2 arrives as 2. A refused request must still arrive, and only the result
// differs.
struct RealtimeCase {
    const char* name;
    ServiceRules rules;
    int asked;
    bool granted;
    int64_t priorityRequested;
};

TEST_F(RealtimeKit, RealtimeIsAskedForThisThreadWithinTheServicesLimitsAfterTheRunLimitIsSet)
{
    // The shorter run limit stands last because an ordinary process can lower its hard limit but
    // not raise it again; a case with a higher limit after it would not reach its value.
    const RealtimeCase cases[] = {
        {"within the service's maximum", {.maxRealtimePriority = 20}, 4, true, 4},
        {"lowered to the service's maximum", {.maxRealtimePriority = 2}, 4, true, 2},
        {"refused", {.grants = false}, 4, false, 4},
        {"a shorter run limit", {.rtTimeUSecMax = 50000}, 4, true, 4},
    };
    for (const RealtimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service for each case starts with an empty list, and its end at the close of the
        // loop body frees the name for the next one.
        StandInRealtimeKit service(bus_.Address(), c.rules);
        ASSERT_TRUE(service.Named());
        EXPECT_EQ(AskRealtimeKitForRealtime(ThisThread(), c.asked), c.granted);
        const std::vector<Request> requests = service.Requests();
        // Fatal, because the lines below index the first element.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "MakeThreadRealtime");
        EXPECT_EQ(requests[0].signature, "tu");
        EXPECT_EQ(requests[0].thread, static_cast<uint64_t>(ThisThread()));
        EXPECT_EQ(requests[0].value, c.priorityRequested);
        // The service checks the hard limit: a thread that spins longer is killed.
        EXPECT_EQ(requests[0].rtTime.rlim_max, static_cast<rlim_t>(c.rules.rtTimeUSecMax));
        EXPECT_LE(requests[0].rtTime.rlim_cur, requests[0].rtTime.rlim_max);
    }
}

// Lower nice values mean more processor time, so the service's limit is a floor here: -11 asked
// with a least of -5 arrives as -5.
struct NiceCase {
    const char* name;
    ServiceRules rules;
    int asked;
    bool granted;
    int64_t niceRequested;
};

TEST_F(RealtimeKit, ANiceValueIsAskedForThisThreadNoLowerThanTheServicesLeast)
{
    const NiceCase cases[] = {
        {"within the service's least", {.minNiceLevel = -15}, -11, true, -11},
        {"raised to the service's least", {.minNiceLevel = -5}, -11, true, -5},
        {"refused", {.grants = false}, -11, false, -11},
    };
    for (const NiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        StandInRealtimeKit service(bus_.Address(), c.rules);
        ASSERT_TRUE(service.Named());
        EXPECT_EQ(AskRealtimeKitForNice(ThisThread(), c.asked), c.granted);
        const std::vector<Request> requests = service.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "MakeThreadHighPriority");
        // The second argument is signed, unlike the priority's, since nice values can be negative.
        EXPECT_EQ(requests[0].signature, "ti");
        EXPECT_EQ(requests[0].thread, static_cast<uint64_t>(ThisThread()));
        EXPECT_EQ(requests[0].value, c.niceRequested);
    }
}

TEST_F(RealtimeKit, NoServiceOnTheBusOrNoBusAtAllIsARefusal)
{
    EXPECT_FALSE(AskRealtimeKitForRealtime(ThisThread(), 4));
    EXPECT_FALSE(AskRealtimeKitForNice(ThisThread(), -11));
    // Now the address itself leads nowhere, so connecting fails before any service is looked for;
    // TearDown puts the variable back.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vornak-no-bus", 1);
    EXPECT_FALSE(AskRealtimeKitForRealtime(ThisThread(), 4));
    EXPECT_FALSE(AskRealtimeKitForNice(ThisThread(), -11));
}

}  // namespace

#include "platform/realtime_kit.h"

#include <dbus/dbus.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kObject = "/org/freedesktop/RealtimeKit1";
constexpr const char* kInterface = "org.freedesktop.RealtimeKit1";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// The stream's first refill waits for the answers (two properties, then the
// request): where the service hangs, the show's sound starts that many times
// this much later.
constexpr int kReplyTimeoutMs = 200;

// Where the system bus is when DBUS_SYSTEM_BUS_ADDRESS does not say.
constexpr const char* kSystemBusAddress = "unix:path=/run/dbus/system_bus_socket";

// A connection of our own to the system bus, closed at the end of the request
// (the bus connection libdbus shares belongs to whoever opened it first). The
// address is read at each request: libdbus's own reading is kept for the
// process.
class SystemBus {
public:
    SystemBus()
    {
        const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(address != nullptr ? address : kSystemBusAddress, &error);
        if (connection_ != nullptr) {
            dbus_connection_set_exit_on_disconnect(connection_, FALSE);
            if (!dbus_bus_register(connection_, &error))
                Close();
        }
        dbus_error_free(&error);
    }
    ~SystemBus() { Close(); }
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;

    bool Connected() const { return connection_ != nullptr; }

    // The reply, or null for an error or no reply in time. Takes the call.
    DBusMessage* Call(DBusMessage* call)
    {
        if (call == nullptr)
            return nullptr;
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, call, kReplyTimeoutMs, &error);
        dbus_error_free(&error);
        dbus_message_unref(call);
        return reply;
    }

private:
    void Close()
    {
        if (connection_ == nullptr)
            return;
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
        connection_ = nullptr;
    }

    DBusConnection* connection_ = nullptr;
};

std::optional<int64_t> IntegerIn(DBusMessageIter* variant)
{
    switch (dbus_message_iter_get_arg_type(variant)) {
    case DBUS_TYPE_INT32: {
        dbus_int32_t value = 0;
        dbus_message_iter_get_basic(variant, &value);
        return value;
    }
    case DBUS_TYPE_UINT32: {
        dbus_uint32_t value = 0;
        dbus_message_iter_get_basic(variant, &value);
        return value;
    }
    case DBUS_TYPE_INT64: {
        dbus_int64_t value = 0;
        dbus_message_iter_get_basic(variant, &value);
        return value;
    }
    default:
        return std::nullopt;
    }
}

std::optional<int64_t> ReadProperty(SystemBus& bus, const char* name)
{
    DBusMessage* call = dbus_message_new_method_call(kService, kObject, kProperties, "Get");
    const char* interface = kInterface;
    if (call != nullptr &&
        !dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
        dbus_message_unref(call);
        return std::nullopt;
    }
    DBusMessage* reply = bus.Call(call);
    if (reply == nullptr)
        return std::nullopt;
    std::optional<int64_t> value;
    DBusMessageIter args, variant;
    if (dbus_message_iter_init(reply, &args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&args, &variant);
        value = IntegerIn(&variant);
    }
    dbus_message_unref(reply);
    return value;
}

// The thread's id, then the value of the type the method takes.
bool AskForThread(SystemBus& bus, const char* method, pid_t thread, int valueType, const void* value)
{
    DBusMessage* call = dbus_message_new_method_call(kService, kObject, kInterface, method);
    if (call == nullptr)
        return false;
    dbus_uint64_t id = static_cast<dbus_uint64_t>(thread);
    if (!dbus_message_append_args(call, DBUS_TYPE_UINT64, &id, valueType, value, DBUS_TYPE_INVALID)) {
        dbus_message_unref(call);
        return false;
    }
    DBusMessage* reply = bus.Call(call);
    if (reply == nullptr)
        return false;
    dbus_message_unref(reply);
    return true;
}

// The longest a real-time thread may run without blocking before the kernel
// stops it; the service wants it no longer than its own maximum.
bool LimitRealtimeRun(int64_t microseconds)
{
    rlimit limit{};
    if (microseconds <= 0 || getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return false;
    const rlim_t wanted = static_cast<rlim_t>(microseconds);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= wanted)
        return true;
    limit.rlim_cur = limit.rlim_max = std::min(wanted, limit.rlim_max);
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

}  // namespace

bool AskRealtimeKitForRealtime(pid_t thread, int priority)
{
    SystemBus bus;
    if (!bus.Connected())
        return false;
    const std::optional<int64_t> most = ReadProperty(bus, "MaxRealtimePriority");
    const std::optional<int64_t> runMicroseconds = ReadProperty(bus, "RTTimeUSecMax");
    if (!most || !runMicroseconds || *most < 1 || priority < 1 || !LimitRealtimeRun(*runMicroseconds))
        return false;
    const dbus_uint32_t granted = static_cast<dbus_uint32_t>(std::min<int64_t>(priority, *most));
    return AskForThread(bus, "MakeThreadRealtime", thread, DBUS_TYPE_UINT32, &granted);
}

bool AskRealtimeKitForNice(pid_t thread, int nice)
{
    SystemBus bus;
    if (!bus.Connected())
        return false;
    const std::optional<int64_t> least = ReadProperty(bus, "MinNiceLevel");
    if (!least)
        return false;
    const dbus_int32_t granted = static_cast<dbus_int32_t>(std::max<int64_t>(nice, *least));
    return AskForThread(bus, "MakeThreadHighPriority", thread, DBUS_TYPE_INT32, &granted);
}

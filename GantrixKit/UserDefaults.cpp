// UserDefaults: reading and atomically writing values in a suite's JSON file.
#include "GantrixKit/UserDefaults.h"

#include <cmath>
#include <mutex>

#include <nlohmann/json.hpp>

#include "GantrixKit/Bundle.h"
#include "GantrixKit/DecodingError.h"
#include "GantrixKit/JSONFileStore.h"
#include "GantrixKit/Json.h"
#include "GantrixKit/Log.h"
#include "GantrixKit/StoreFolders.h"

namespace gantrix
{
namespace
{

namespace fs = std::filesystem;

// The whole file: one JSON object of values.
struct Values {
    // Starts as an empty object, so a file that is missing or rejected still gives lookups and
    // changes a valid object to search and fill.
    nlohmann::json object = nlohmann::json::object();

    // Accepts only a top-level JSON object; an array, string, number or null throws typeMismatch
    // naming the type found, e.g. a file holding [1,2] reports an array.
    static Values fromJson(const nlohmann::json &json)
    {
        if (!json.is_object()) {
            throw DecodingError::typeMismatch("Expected to decode Dictionary<String, Any> but found "
                + std::string(Json::typeName(json)) + " instead.");
        }
        return {json};
    }

    nlohmann::json toJson() const { return object; }
};

// The main bundle's identifier when one is registered, else "GantrixKit"; it tags log lines and is
// handed to every store opened here.
std::string subsystem()
{
    return Bundle::mainIdentifier().value_or("GantrixKit");
}

// one read-modify-write at a time, so two changes made in this process never lose each other
std::mutex &fileLock()
{
    // A function-local static, created once on first use and shared by every UserDefaults whatever
    // its file, so reads and changes of different suites also wait for each other; it does nothing
    // to order other processes.
    static std::mutex lock;
    return lock;
}

// Keeps the load outcome beside the values so change can tell a missing file, which it may create,
// from one it must leave alone.
struct Loaded {
    Values values;
    StoreLoadOutcome outcome;
};

// A missing file holds no values; an undecodable one is moved aside by the store and holds none either.
Loaded load(const fs::path &file)
{
    Loaded loaded;
    const JSONFileStore<Values> store{file, subsystem()};
    // When the store gives nothing, values keeps its empty object and outcome records why.
    if (auto values = store.load(loaded.outcome)) {
        loaded.values = std::move(*values);
    }
    return loaded;
}

// Each lookup reloads and parses the whole file under the lock and returns a copy of the value, so
// a value written by another instance is seen on the next read.
std::optional<nlohmann::json> lookUp(const fs::path &file, std::string_view key)
{
    const std::lock_guard guard(fileLock());
    const Loaded loaded = load(file);
    const auto it = loaded.values.object.find(key);
    if (it == loaded.values.object.end()) {
        return std::nullopt;
    }
    return *it;
}

} // namespace

UserDefaults::UserDefaults(std::filesystem::path file)
    : m_file(std::move(file))
{
}

// The bundle identifier becomes one path component without checks here; suite does the checking
// before it calls this.
UserDefaults UserDefaults::standard(std::string_view bundleId)
{
    return UserDefaults(StoreFolders::applicationSupport() / std::string(bundleId) / "defaults.json");
}

std::optional<UserDefaults> UserDefaults::suite(std::string_view name)
{
    // These would make the name point at the store folder itself or at its parent.
    if (name.empty() || name == "." || name == "..") {
        return std::nullopt;
    }
    const fs::path path{std::string(name)};
    if (path.is_absolute()) {
        // ".json" is appended to the whole text: "/tmp/prefs" gives "/tmp/prefs.json", and
        // "/tmp/prefs.json" gives "/tmp/prefs.json.json".
        return UserDefaults(fs::path(path.string() + ".json"));
    }
    // A relative name with a slash is refused; a plain name such as "com.example.app" names the
    // same file as standard("com.example.app").
    if (name.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    return standard(name);
}

bool UserDefaults::contains(std::string_view key) const
{
    // A key stored with JSON null still counts as present.
    return lookUp(m_file, key).has_value();
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const
{
    const auto found = lookUp(m_file, key);
    // No conversion: 1 or "true" stored under the key gives nothing.
    if (!found || !found->is_boolean()) {
        return std::nullopt;
    }
    return found->get<bool>();
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const
{
    const auto found = lookUp(m_file, key);
    if (!found) {
        return std::nullopt;
    }
    // Unlike boolean and string there is no type test here; which stored values convert is decided
    // by Json::asInt, called inside Json::attempt.
    return Json::attempt([&] {
        return Json::asInt<std::int64_t>(*found);
    });
}

std::optional<double> UserDefaults::number(std::string_view key) const
{
    const auto found = lookUp(m_file, key);
    if (!found) {
        return std::nullopt;
    }
    return Json::attempt([&] {
        return Json::asDouble(*found);
    });
}

std::optional<std::string> UserDefaults::string(std::string_view key) const
{
    const auto found = lookUp(m_file, key);
    if (!found || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

std::optional<nlohmann::json> UserDefaults::value(std::string_view key) const
{
    // Gives any JSON stored, including null, arrays and objects that the setters never write.
    return lookUp(m_file, key);
}

bool UserDefaults::setBool(std::string_view key, bool value)
{
    return change(key, nlohmann::json(value));
}

bool UserDefaults::setInteger(std::string_view key, std::int64_t value)
{
    return change(key, nlohmann::json(value));
}

bool UserDefaults::setNumber(std::string_view key, double value)
{
    // JSON has no form for NaN or infinity, so these are refused before the file is touched.
    if (!std::isfinite(value)) {
        return false;
    }
    return change(key, nlohmann::json(value));
}

bool UserDefaults::setString(std::string_view key, std::string_view value)
{
    return change(key, nlohmann::json(std::string(value)));
}

bool UserDefaults::remove(std::string_view key)
{
    return change(key, std::nullopt);
}

bool UserDefaults::change(std::string_view key, const std::optional<nlohmann::json> &value)
{
    // The lock spans load, edit and save so two changes in this process cannot both read the same
    // old file and each drop the other's key.
    const std::lock_guard guard(fileLock());
    Loaded loaded = load(m_file);
    using Status = StoreLoadOutcome::Status;
    const Status status = loaded.outcome.status;
    // Every other status, a missing file included, goes on with the loaded values, so the first
    // change creates the file.
    if (status == Status::unreadable || status == Status::undecodable) {
        // the file is still in place and may hold good values: never write over it
        Log(subsystem(), "store")
            .error("{} not changed, its file cannot be used: {}",
                m_file.filename().string(),
                loaded.outcome.error.message());
        return false;
    }
    nlohmann::json &object = loaded.values.object;
    const auto it = object.find(key);
    if (value) {
        // Inserts or overwrites; storing the same value again still rewrites the file.
        object[std::string(key)] = *value;
    } else if (it != object.end()) {
        object.erase(it);
    } else {
        // Removing a key that is not there succeeds without writing, since nothing is stored under
        // it afterwards.
        return true;
    }
    try {
        // A fresh store is built for the save; any exception it throws is logged and reported as
        // false, and the edited values are dropped.
        JSONFileStore<Values>{m_file, subsystem()}.save(loaded.values);
    } catch (const std::exception &error) {
        Log(subsystem(), "store").error("save {} failed: {}", m_file.filename().string(), error.what());
        return false;
    }
    return true;
}

} // namespace gantrix

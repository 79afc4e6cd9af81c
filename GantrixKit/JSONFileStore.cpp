// Store-file reading, moving damaged files aside, and re-applying a change over someone else's.
#include "GantrixKit/JSONFileStore.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <new>
#include <set>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "GantrixKit/DecodingError.h"
#include "GantrixKit/FileIO.h"
#include "GantrixKit/Json.h"
#include "GantrixKit/Log.h"

namespace gantrix::detail
{
namespace
{

namespace fs = std::filesystem;
using Status = StoreLoadOutcome::Status;

/// The local time as "yyyyMMdd-HHmmss".
std::string localStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

constexpr std::string_view quarantineMark = ".unreadable-";
// more copies than anyone makes by hand in one second; past them the names are someone else's doing
constexpr int maxCopiesPerSecond = 100;

/// "settings.json" becomes "settings.unreadable-<stamp>.json" in the same folder; a `number` past 1 (a later one in
/// the same second) "settings.unreadable-<stamp>-<number>.json".
fs::path quarantinePath(const fs::path &url, const std::string &stamp, int number = 1)
{
    fs::path destination = url;
    destination.replace_extension();
    destination += std::string(quarantineMark) + stamp;
    if (number > 1) {
        destination += "-" + std::to_string(number);
    }
    destination += ".json";
    return destination;
}

/// When a copy was kept, as its name tells: the stamp, then the number within its second.
using CopyAge = std::pair<std::string, int>;

/// The age of `name` when it is a copy of the damaged file `url` named as `quarantinePath` names them.
std::optional<CopyAge> copyAge(const fs::path &url, std::string_view name)
{
    fs::path stem = url.filename();
    stem.replace_extension();
    const std::string prefix = stem.string() + std::string(quarantineMark);
    constexpr std::string_view suffix = ".json";
    // "yyyyMMdd-HHmmss"
    constexpr std::size_t stampSize = 15;
    if (!name.starts_with(prefix) || !name.ends_with(suffix)
        || name.size() < prefix.size() + stampSize + suffix.size()) {
        return std::nullopt;
    }
    name.remove_prefix(prefix.size());
    name.remove_suffix(suffix.size());
    const std::string_view stamp = name.substr(0, stampSize);
    const auto digits = [](std::string_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
    };
    if (!digits(stamp.substr(0, 8)) || stamp[8] != '-' || !digits(stamp.substr(9))) {
        return std::nullopt;
    }
    const std::string_view rest = name.substr(stampSize);
    if (rest.empty()) {
        return CopyAge{std::string(stamp), 1};
    }
    if (rest.front() != '-' || !digits(rest.substr(1)) || rest.size() > 10) {
        return std::nullopt;
    }
    return CopyAge{std::string(stamp), std::stoi(std::string(rest.substr(1)))};
}

/// Removes the copies of the damaged file `url` beyond the newest `maxDamagedCopies`, never `kept` (the one just
/// made, whatever the clock said); a file of another kind under such a name is left alone.
void pruneCopies(const fs::path &url, const fs::path &kept, const Log &log)
{
    std::vector<std::pair<CopyAge, fs::path>> copies;
    std::error_code error;
    for (fs::directory_iterator it(kept.parent_path(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code statusError;
        if (name == kept.filename().string() || !it->is_regular_file(statusError) || it->is_symlink(statusError)) {
            continue;
        }
        if (const std::optional<CopyAge> age = copyAge(url, name)) {
            copies.emplace_back(*age, it->path());
        }
    }
    std::sort(copies.begin(), copies.end(), [](const auto &a, const auto &b) {
        return a.first > b.first;
    });
    // the one just made counts among those kept
    for (std::size_t i = maxDamagedCopies - 1; i < copies.size(); ++i) {
        std::error_code removeError;
        if (fs::remove(copies[i].second, removeError)) {
            log.info("{} removed: only the newest {} copies of a damaged file are kept",
                copies[i].second.filename().string(),
                maxDamagedCopies);
        }
    }
}

std::string describe(const std::exception &error)
{
    if (const auto *decoding = dynamic_cast<const DecodingError *>(&error)) {
        return decoding->fullDescription();
    }
    return error.what();
}

/// Writes `bytes` to a new file at `destination`, never over an existing one.
std::error_code copyExclusively(const fs::path &destination, std::string_view bytes)
{
    if (const std::error_code tooLarge = fileSizeLimitError(bytes.size())) {
        return tooLarge;
    }
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    std::error_code error;
    for (std::string_view rest = bytes; !rest.empty() && !error;) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno != EINTR) {
            error = {errno, std::generic_category()};
        } else if (written > 0) {
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    if (!error && ::fsync(fd) != 0) {
        error = {errno, std::generic_category()};
    }
    ::close(fd);
    if (error) {
        ::unlink(destination.c_str());
    }
    return error;
}

} // namespace

std::error_code
keepDamagedCopy(const fs::path &url, const std::string &subsystem, const std::string &reason, std::string_view bytes)
{
    const Log log(subsystem, "store");
    std::error_code error;
    fs::path target;
    try {
        // a link stays the user's: the copy goes beside the file it leads to
        target = resolveWriteTarget(url);
    } catch (const fs::filesystem_error &failure) {
        error = failure.code();
    }
    fs::path copy;
    if (!error) {
        // a later copy in the same second takes the next number rather than failing
        const std::string stamp = localStamp();
        for (int number = 1; number <= maxCopiesPerSecond; ++number) {
            copy = quarantinePath(target, stamp, number);
            error = copyExclusively(copy, bytes);
            if (error != std::errc::file_exists) {
                break;
            }
        }
    }
    if (error) {
        log.error("{} unreadable ({}) and not copied aside: {}", url.filename().string(), reason, error.message());
        return error;
    }
    log.error("{} unreadable, copied to {}: {}", url.filename().string(), copy.string(), reason);
    pruneCopies(target, copy, log);
    return {};
}

namespace
{

StoreLoadOutcome
moveAside(const fs::path &url, const std::string &subsystem, const std::string &reason, const std::string &bytes)
{
    std::error_code error;
    if (fs::is_symlink(url, error)) {
        // the link is the user's own arrangement (dotfiles, sync): it stays, and so does the file it leads to, which
        // the next save replaces; the damaged text is kept in a copy beside that file
        error = keepDamagedCopy(url, subsystem, reason, bytes);
        return {error ? Status::undecodable : Status::movedAside, error, bytes};
    }
    const Log log(subsystem, "store");
    const fs::path destination = quarantinePath(url, localStamp());
    // a second damaged file in the same second must not replace the first one moved aside
    moveWithoutReplacing(url, destination, error);
    if (error) {
        log.error("{} unreadable ({}) and not moved: {}", url.filename().string(), reason, error.message());
        return {Status::undecodable, error, bytes};
    }
    log.error("{} unreadable, moved to {}: {}", url.filename().string(), destination.filename().string(), reason);
    return {Status::movedAside, {}, std::nullopt};
}

using Member = std::optional<nlohmann::json>;

Member reapplyMember(const Member &base, const Member &ours, const Member &theirs);

/// The "id" of each element when every element is an object with a distinct text "id".
std::optional<std::vector<std::string>> idsOf(const nlohmann::json &array)
{
    if (!array.is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> ids;
    std::set<std::string> distinct;
    for (const auto &element : array) {
        if (!element.is_object()) {
            return std::nullopt;
        }
        const auto id = element.find("id");
        if (id == element.end() || !id->is_string() || !distinct.insert(id->get<std::string>()).second) {
            return std::nullopt;
        }
        ids.push_back(id->get<std::string>());
    }
    return ids;
}

/// True when `side` orders the elements it shares with `base` differently.
bool reordered(const std::vector<std::string> &base, const std::vector<std::string> &side)
{
    const std::set<std::string> inSide(side.begin(), side.end());
    const std::set<std::string> inBase(base.begin(), base.end());
    std::vector<std::string> a;
    std::vector<std::string> b;
    std::copy_if(base.begin(), base.end(), std::back_inserter(a), [&](const auto &id) {
        return inSide.contains(id);
    });
    std::copy_if(side.begin(), side.end(), std::back_inserter(b), [&](const auto &id) {
        return inBase.contains(id);
    });
    return a != b;
}

nlohmann::json reapplyList(const nlohmann::json &base,
    const nlohmann::json &ours,
    const nlohmann::json &theirs,
    const std::vector<std::string> &baseIds,
    const std::vector<std::string> &ourIds,
    const std::vector<std::string> &theirIds)
{
    const auto byId = [](const nlohmann::json &array, const std::vector<std::string> &ids) {
        std::map<std::string, const nlohmann::json *> map;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            map[ids[i]] = &array[i];
        }
        return map;
    };
    const auto b = byId(base, baseIds);
    const auto o = byId(ours, ourIds);
    const auto t = byId(theirs, theirIds);
    const auto member = [](const auto &map, const std::string &id) -> Member {
        const auto found = map.find(id);
        return found == map.end() ? Member() : Member(*found->second);
    };
    // one side's order leads; the other side's own elements follow the element they followed there
    const bool oursLead = reordered(baseIds, ourIds) && !reordered(baseIds, theirIds);
    const std::vector<std::string> &lead = oursLead ? ourIds : theirIds;
    const std::vector<std::string> &other = oursLead ? theirIds : ourIds;
    std::vector<std::string> order = lead;
    for (std::size_t i = 0; i < other.size(); ++i) {
        if (std::find(order.begin(), order.end(), other[i]) != order.end()) {
            continue;
        }
        auto at = order.begin();
        for (std::size_t j = i; j-- > 0;) {
            if (const auto found = std::find(order.begin(), order.end(), other[j]); found != order.end()) {
                at = found + 1;
                break;
            }
        }
        order.insert(at, other[i]);
    }
    nlohmann::json result = nlohmann::json::array();
    for (const std::string &id : order) {
        if (Member value = reapplyMember(member(b, id), member(o, id), member(t, id))) {
            result.push_back(std::move(*value));
        }
    }
    return result;
}

Member reapplyMember(const Member &base, const Member &ours, const Member &theirs)
{
    // present on all three sides: the values decide, looking inside where they have parts
    if (base && ours && theirs) {
        return reapplyChange(*base, *ours, *theirs);
    }
    return ours == base ? theirs : ours;
}

} // namespace

StoreLoadOutcome loadStoreFile(const fs::path &url,
    const std::string &subsystem,
    const std::function<void(const nlohmann::json &)> &decode)
{
    std::error_code readError;
    const std::string bytes = readFile(url, readError, maxStoreFileBytes);
    if (readError) {
        return {isMissingFileError(readError) ? Status::missing : Status::unreadable, readError, std::nullopt};
    }
    try {
        decode(Json::parseJson(bytes));
        return {Status::loaded, {}, bytes};
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &error) {
        return moveAside(url, subsystem, describe(error), bytes);
    }
}

void saveStoreFile(const fs::path &url, const nlohmann::json &document)
{
    writeFileAtomically(url, Json::writeStoreJson(document));
}

nlohmann::json reapplyChange(const nlohmann::json &base, const nlohmann::json &ours, const nlohmann::json &theirs)
{
    if (ours == base) {
        return theirs;
    }
    if (theirs == base || theirs == ours) {
        return ours;
    }
    if (base.is_object() && ours.is_object() && theirs.is_object()) {
        std::set<std::string> keys;
        for (const auto *object : {&base, &ours, &theirs}) {
            for (const auto &item : object->items()) {
                keys.insert(item.key());
            }
        }
        const auto member = [](const nlohmann::json &object, const std::string &key) -> Member {
            const auto found = object.find(key);
            return found == object.end() ? Member() : Member(*found);
        };
        nlohmann::json result = nlohmann::json::object();
        for (const std::string &key : keys) {
            if (Member value = reapplyMember(member(base, key), member(ours, key), member(theirs, key))) {
                result[key] = std::move(*value);
            }
        }
        return result;
    }
    const auto baseIds = idsOf(base);
    const auto ourIds = idsOf(ours);
    const auto theirIds = idsOf(theirs);
    if (baseIds && ourIds && theirIds) {
        return reapplyList(base, ours, theirs, *baseIds, *ourIds, *theirIds);
    }
    return ours;
}

bool saveStoreChange(const fs::path &url, std::optional<std::string> &seen, const ComposeSave &compose)
{
    // each round reads what is there now; a round whose file changed before the rename is made again
    for (int round = 0; round < 20; ++round) {
        std::error_code readError;
        std::string text = readFile(url, readError, maxStoreFileBytes);
        // a file too large to read is as unreadable as one without permission: whatever it holds is the user's
        if (readError && !isMissingFileError(readError)) {
            throw fs::filesystem_error("cannot read the file before saving", url, readError);
        }
        const std::optional<std::string> current = readError ? std::nullopt : std::optional<std::string>(text);
        nlohmann::json document;
        // a file removed by someone else is written again; one changed by someone else gets the change re-applied
        if (!current || current == seen) {
            document = compose(nullptr);
        } else {
            try {
                const nlohmann::json theirs = Json::parseJson(*current);
                document = compose(&theirs);
            } catch (const DecodingError &) {
                return false;
            } catch (const nlohmann::json::exception &) {
                return false;
            }
        }
        const std::string bytes = Json::writeStoreJson(document);
        if (replaceFileIfUnchanged(url, current, bytes)) {
            seen = bytes;
            return true;
        }
    }
    throw fs::filesystem_error("the file kept changing while it was saved",
        url,
        std::make_error_code(std::errc::resource_unavailable_try_again));
}

void removeStoreFile(const fs::path &url) noexcept
{
    std::error_code ignored;
    fs::remove(url, ignored);
}

} // namespace gantrix::detail

// Arbitrary bytes as a settings file: reading never crashes, nothing but a decoding error leaves the lenient
// reader, `load` never throws, and whatever is read writes back and reads again as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "BrantleCore/BrantleSettings.h"
#include "GantrixKit/DecodingError.h"
#include "GantrixKit/JSONFileStore.h"
#include "GantrixKit/Json.h"
#include "GantrixKit/Log.h"

namespace
{

namespace fs = std::filesystem;
using brantle::BrantleSettings;

// A folder of this process's own, removed when the process exits: a run leaves nothing in the temporary folder.
struct Folder {
    explicit Folder(fs::path made)
        : path(std::move(made))
    {
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }

    fs::path path;
};

const fs::path &folder()
{
    static const Folder made{[] {
        std::string pattern = (fs::temp_directory_path() / "fuzz-settings-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        gantrix::Log::setStderr(false);
        return fs::path(pattern);
    }()};
    return made.path;
}

void checkReader(std::string_view bytes)
{
    nlohmann::json document;
    try {
        document = gantrix::Json::parseJson(bytes);
    } catch (const gantrix::DecodingError &) {
        return;
    }
    BrantleSettings settings;
    try {
        settings = BrantleSettings::fromJson(document);
    } catch (const gantrix::DecodingError &) {
        if (document.is_object()) {
            std::abort(); // only a value that is no object may fail
        }
        return;
    }
    const std::string written = gantrix::Json::writeStoreJson(settings.toJson());
    const BrantleSettings again = BrantleSettings::fromJson(gantrix::Json::parseJson(written));
    if (!(again == settings) || gantrix::Json::writeStoreJson(again.toJson()) != written) {
        std::abort();
    }
}

void checkStore(std::string_view bytes)
{
    const gantrix::JSONFileStore<BrantleSettings> store{folder() / "settings.json", "fuzz"};
    std::ofstream(store.url, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    try {
        (void)store.load();
    } catch (...) {
        std::abort();
    }
    for (const auto &entry : fs::directory_iterator(folder())) {
        fs::remove(entry.path());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    checkReader(bytes);
    checkStore(bytes);
    return 0;
}

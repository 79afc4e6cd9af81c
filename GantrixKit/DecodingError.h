// DecodingError: why a stored JSON value could not be read, with its kind and coding path.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace gantrix
{

/// Why a stored JSON value could not be read; `what()` is the description alone.
class DecodingError : public std::runtime_error
{
public:
    /// The four failures the JSON reader tells apart.
    enum class Kind {
        typeMismatch,
        valueNotFound,
        keyNotFound,
        dataCorrupted,
    };

    /// An error of `kind` described by `description`, found at `codingPath` (outermost key first).
    DecodingError(Kind kind, std::string description, std::vector<std::string> codingPath = {})
        : std::runtime_error(description)
        , m_kind(kind)
        , m_description(std::move(description))
        , m_codingPath(std::move(codingPath))
    {
    }

    /// A value of another type than the one asked for (also a tagged union with the wrong number of cases).
    static DecodingError typeMismatch(std::string description) { return {Kind::typeMismatch, std::move(description)}; }
    /// A null where a value was required.
    static DecodingError valueNotFound(std::string description)
    {
        return {Kind::valueNotFound, std::move(description)};
    }
    /// A required member that is missing.
    static DecodingError keyNotFound(std::string description) { return {Kind::keyNotFound, std::move(description)}; }
    /// Text that is no JSON, or a value whose content is unusable (a bad date, Base64 or identifier).
    static DecodingError dataCorrupted(std::string description)
    {
        return {Kind::dataCorrupted, std::move(description)};
    }

    /// Which failure this is.
    Kind kind() const { return m_kind; }
    /// The description alone, e.g. "Invalid number of keys found, expected one.".
    const std::string &description() const { return m_description; }
    /// Member names and "Index N" array positions from the outermost value to the failing one.
    const std::vector<std::string> &codingPath() const { return m_codingPath; }

    /// For a value of the wrong type: the JSON type asked for and the one found ("object", "array", "string",
    /// "number", "boolean", "null"); both empty where the reader did not say.
    const std::string &expectedType() const { return m_expectedType; }
    const std::string &foundType() const { return m_foundType; }
    /// This error, telling which JSON types were asked for and found.
    DecodingError withTypes(std::string expected, std::string found) &&
    {
        m_expectedType = std::move(expected);
        m_foundType = std::move(found);
        return std::move(*this);
    }
    /// For a required member that is missing: its name (the coding path ends at the object that lacks it).
    const std::string &missingKey() const { return m_missingKey; }
    /// This error, naming the member that is missing.
    DecodingError withMissingKey(std::string key) &&
    {
        m_missingKey = std::move(key);
        return std::move(*this);
    }

    /// Puts `key` in front of the coding path; readers call it while the error travels outwards.
    void prependPath(std::string key) { m_codingPath.insert(m_codingPath.begin(), std::move(key)); }

    /// The kind's name: "typeMismatch", "valueNotFound", "keyNotFound" or "dataCorrupted".
    static const char *kindName(Kind kind)
    {
        switch (kind) {
        case Kind::typeMismatch:
            return "typeMismatch";
        case Kind::valueNotFound:
            return "valueNotFound";
        case Kind::keyNotFound:
            return "keyNotFound";
        case Kind::dataCorrupted:
            return "dataCorrupted";
        }
        return "dataCorrupted";
    }

    /// Kind, coding path and description in one line, for logs: `keyNotFound at rules.Index 0: No value ...`.
    std::string fullDescription() const
    {
        std::string text = kindName(m_kind);
        if (!m_codingPath.empty()) {
            text += " at ";
            for (std::size_t i = 0; i < m_codingPath.size(); ++i) {
                text += (i == 0 ? "" : ".") + m_codingPath[i];
            }
        }
        return text + ": " + m_description;
    }

private:
    Kind m_kind;
    std::string m_description;
    std::vector<std::string> m_codingPath;
    std::string m_expectedType;
    std::string m_foundType;
    std::string m_missingKey;
};

} // namespace gantrix

#pragma once
// The current user's registry (the HKEY_CURRENT_USER tree) as a plain key
// store: keys with sub keys and values, names compared without case as the
// system compares them, string and DWORD values. Paths are relative to the
// root and separated by single backslashes; the empty path is the root.
// A missing key or value is never an error: reads answer none or nothing,
// deletes succeed. Failures carry the system's error code and its text.
//
// Two stores: one held in memory (with failures injected for tests) and one
// kept in a file, rewritten atomically after every change.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morla_utils/result.hpp"

namespace platform_os::registry {

// The system's error codes that the stores answer with.
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_OUTOFMEMORY = 14;
inline constexpr std::uint32_t ERROR_WRITE_FAULT = 29;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_BADDB = 1009;
inline constexpr std::uint32_t ERROR_NOT_ENOUGH_QUOTA = 1816;

// The system's message text for a code ("Access is denied.").
std::string system_message(std::uint32_t code);

struct RegistryError {
    std::uint32_t code = 0;
    std::string message;  // the system's text for the code, maybe with a detail after it
    static RegistryError of(std::uint32_t code);
    friend bool operator==(const RegistryError&, const RegistryError&) = default;
};

template <class T>
using Result = morla_utils::Result<T, RegistryError>;

enum class ValueType : std::uint8_t { String, ExpandString, Dword };  // REG_SZ, REG_EXPAND_SZ, REG_DWORD

struct Value {
    std::string name;  // the default value has the empty name
    ValueType type = ValueType::String;
    std::string text;         // String and ExpandString
    std::uint32_t dword = 0;  // Dword
    friend bool operator==(const Value&, const Value&) = default;
};

// The system's limits on names, in bytes here; a longer name is refused
// with ERROR_INVALID_PARAMETER, as is a path with an empty part or deeper
// than MAX_DEPTH.
inline constexpr std::size_t MAX_KEY_NAME = 255;
inline constexpr std::size_t MAX_VALUE_NAME = 16383;
inline constexpr std::size_t MAX_DEPTH = 512;
// Bytes of one value's text.
inline constexpr std::size_t MAX_VALUE_TEXT = 1024 * 1024;

// The operations every store offers. Each is atomic and may be called from
// any thread.
class Registry {
public:
    virtual ~Registry() = default;

    // Whether the key exists (opened for reading).
    virtual Result<bool> key_exists(std::string_view path) = 0;
    // The key's sub-key names in the system's order (by name, without case);
    // a missing key has none.
    virtual Result<std::vector<std::string>> sub_keys(std::string_view path) = 0;
    // The key's values in the order they were first set; a missing key has none.
    virtual Result<std::vector<Value>> values(std::string_view path) = 0;
    // One value by name (without case); none when it or its key is missing.
    virtual Result<std::optional<Value>> value(std::string_view path, std::string_view name) = 0;
    // Sets a string (String or ExpandString) value, creating missing keys
    // on the way.
    virtual Result<void> set_string(std::string_view path, std::string_view name, std::string_view text,
                                    ValueType type = ValueType::String) = 0;
    virtual Result<void> set_dword(std::string_view path, std::string_view name, std::uint32_t value) = 0;
    // Creates the key and missing keys on the way; true when it was new.
    virtual Result<bool> create_key(std::string_view path) = 0;
    // Deletes one value; a missing key or value is no error.
    virtual Result<void> delete_value(std::string_view path, std::string_view name) = 0;
    // Deletes the key with its sub keys and values (the root: everything
    // under it); a missing key is no error.
    virtual Result<void> delete_key_tree(std::string_view path) = 0;
};

// A name folded for comparison: each character in its upper case.
std::string fold_name(std::string_view name);

// One key with what lies under it.
struct Key {
    std::string name;
    std::map<std::string, std::unique_ptr<Key>> sub_keys;   // by folded name
    std::vector<Value> values;                              // in the order first set
    std::unordered_map<std::string, std::size_t> value_at;  // folded name to its place in `values`

    const Value* find_value(std::string_view name) const;
    // Adds the value, or replaces the one of that name (which keeps its
    // place and its name's spelling, as the system does).
    void set_value(Value value);
    void delete_value(std::string_view name);
};

// The registry file: a header line, the root's values, then one line per
// key (its whole path, after its parent's), each followed by its values.
// Keys and values are written in enumeration order. A file holds at most
// FILE_LIMIT bytes and MAX_ENTRIES keys and values; a change past either is
// refused with ERROR_NOT_ENOUGH_QUOTA.
inline constexpr std::string_view FILE_HEADER = "dorvex-registry 1";
inline constexpr std::uint64_t FILE_LIMIT = 16u * 1024 * 1024;
inline constexpr std::size_t MAX_ENTRIES = 262144;
std::string format_registry_file(const Key& root);
// ERROR_BADDB with the line and what is wrong with it.
Result<std::unique_ptr<Key>> parse_registry_file(std::string_view text);

// What a test makes fail: reads (open, enumerate, read a value) or writes
// (set, create, delete) of one key, with a code.
enum class Access : std::uint8_t { Read = 1, Write = 2, Both = 3 };

class MemoryRegistry : public Registry {
public:
    MemoryRegistry();
    explicit MemoryRegistry(std::unique_ptr<Key> root);
    ~MemoryRegistry() override;

    Result<bool> key_exists(std::string_view path) override;
    Result<std::vector<std::string>> sub_keys(std::string_view path) override;
    Result<std::vector<Value>> values(std::string_view path) override;
    Result<std::optional<Value>> value(std::string_view path, std::string_view name) override;
    Result<void> set_string(std::string_view path, std::string_view name, std::string_view text,
                            ValueType type = ValueType::String) override;
    Result<void> set_dword(std::string_view path, std::string_view name, std::uint32_t value) override;
    Result<bool> create_key(std::string_view path) override;
    Result<void> delete_value(std::string_view path, std::string_view name) override;
    Result<void> delete_key_tree(std::string_view path) override;

    // From now on, the given access to the key (by path, without case)
    // fails with the code; a delete of a tree that holds it fails too.
    void inject_failure(std::string_view path, Access access, std::uint32_t code = ERROR_ACCESS_DENIED);
    void clear_failures();
    // The whole tree as the registry file writes it.
    std::string file_text() const;

protected:
    // A store that keeps its tree elsewhere: after each change that alters
    // the tree, `persist` gets the new file text (with its entry count)
    // under the lock, and its error undoes the change.
    MemoryRegistry(std::unique_ptr<Key> root, bool persistent);
    virtual Result<void> persist(const std::string& text, std::size_t entries);

private:
    template <class F>
    auto mutate(F&& f);
    std::optional<RegistryError> failure(const std::vector<std::string_view>& parts, Access access) const;
    std::optional<RegistryError> failure_in_tree(const std::vector<std::string_view>& parts) const;

    mutable std::mutex mutex_;
    std::unique_ptr<Key> root_;
    std::map<std::string, std::pair<Access, std::uint32_t>> failures_;  // by folded path
    bool persistent_ = false;
    std::string persisted_;  // the text last read or written
};

// The store in a file: read once when opened (a missing file is an empty
// registry; a file that is not a regular one, over FILE_LIMIT or not in the
// registry file's form is an error), and written atomically after each
// change. A failed write leaves the store as it was.
class FileRegistry final : public MemoryRegistry {
public:
    static Result<std::unique_ptr<FileRegistry>> open(std::filesystem::path file);
    const std::filesystem::path& file() const noexcept { return file_; }

private:
    FileRegistry(std::filesystem::path file, std::unique_ptr<Key> root);
    Result<void> persist(const std::string& text, std::size_t entries) override;
    std::filesystem::path file_;
};

}  // namespace platform_os::registry

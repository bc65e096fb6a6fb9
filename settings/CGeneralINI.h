#pragma once

#include <cstdint>
#include <string>

// A small reader and writer of one INI file, one integer at a time.
//
// Section and key names match without regard to case. A write keeps everything else in the file:
// an existing key is replaced where it stands, a new key goes to the end of its section and a new
// section to the end of the file; unknown sections, keys and comments stay. Lines are written as
// "Key=Value" with no blanks and LF line ends.
//
// The file is never rewritten in place: a write goes to a temporary file beside it, which is then
// renamed over the old one, so a failed write (read-only folder, full disk) leaves the old file as
// it was. A write that fails is dropped silently; the caller does not look at the outcome.
class CGeneralINI
{
public:
    explicit CGeneralINI(std::string path);
    virtual ~CGeneralINI();

    CGeneralINI(const CGeneralINI&) = delete;
    CGeneralINI& operator=(const CGeneralINI&) = delete;

    // Sets the key to the value in decimal ("%d"), creating the file and the section as needed.
    void WriteInt(const std::string& section, const std::string& key, std::int32_t value);

    // The key's value as an integer, or defaultValue when the file, the section or the key is
    // missing or the value is empty. Otherwise it reads like the classic private-profile read:
    // blanks are skipped, an optional sign, then the leading decimal digits; text without digits
    // reads as 0 ("12abc" is 12, "abc" is 0), and values beyond 32 bits stop at the nearest limit.
    std::int32_t ReadInt(const std::string& section, const std::string& key, std::int32_t defaultValue) const;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

/*
 * Reads the text of an SDX container's single entry: the password comes from the file name alone,
 * the zip is opened with it, the entry count and stated size are checked, and the entry is
 * unzipped into a string sized to the stated size. Any failure leaves the text empty and names the
 * step in a Fault.
 */
#include "archive/SdxContainer.h"

#include "archive/ZipArchive.h"

#include <new>

namespace sdx {

std::string Password(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = stem.find_last_of('.');
    // A dot at position 0 is not an extension: ".hidden" keeps its whole stem ".hidden".
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
    for (char& c : stem) {
        // Only A-Z are lowered, byte by byte; bytes outside ASCII stay as they are, whatever the
        // locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return "VELK-SDX/" + stem;
}

bool IsPlainFolderName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 0x20) return false;
        switch (c) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            return false;
        default:
            break;
        }
    }
    return true;
}

Text ReadText(const std::string& path)
{
    Text result;
    ZipHandle* zip = ZipArchive::Open(path.c_str(), Password(path).c_str());
    ZipEntry entry;
    ZipArchive::GetItem(zip, -1, &entry);
    // When Open failed, zip is null: GetItem then leaves the entry zeroed with index 0, which is
    // reported as EntryCount.
    if (entry.index != 1) {
        result.fault = Fault::EntryCount;
    } else if (ZipArchive::GetItem(zip, 0, &entry) != ZipResult::Success || entry.unc_size <= 0 ||
               entry.unc_size > kMaxTextSize) {
        result.fault = Fault::Size;
    } else {
        try {
            result.text.resize(static_cast<size_t>(entry.unc_size));
        } catch (const std::bad_alloc&) {
            result.fault = Fault::Memory;
        }
        if (result.fault == Fault::None) {
            size_t written = 0;
            const uint32_t unzipped =
                ZipArchive::UnzipItemToMemory(zip, 0, result.text.data(), result.text.size(), &written);
            if (unzipped != ZipResult::Success || written != result.text.size()) {
                result.fault = Fault::Unzip;
                result.unzipCode = unzipped;
            }
        }
    }
    // Swapping with an empty string also frees the buffer, not just its contents.
    if (result.fault != Fault::None) std::string().swap(result.text);
    if (zip != nullptr) ZipArchive::Close(zip);
    return result;
}

}  // namespace sdx

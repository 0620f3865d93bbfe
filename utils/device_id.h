#ifndef UTILS_DEVICE_ID_H_
#define UTILS_DEVICE_ID_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"
#include "base/hash/md5.h"

// Device identity: the MD5 digest of a hardware fingerprint (network adapter
// MAC, first physical disk's serial number, model and firmware revision),
// given as 32 lowercase hexadecimal characters. Every process derives it
// again and keeps it for its lifetime. The last complete one is kept in a
// file the caller names: a run whose queries cannot finish (a WMI service
// that answers late or not at all, no adapter found) uses it, so that one
// machine keeps one id.

namespace corvane {

constexpr size_t kDeviceIdLength = 32;
// The WMI walk of the disk drives, whatever it waits on, is not waited for
// longer.
constexpr int64_t kWmiQueryTimeoutMs = 3000;

// The first physical disk's strings, as the system reports them (untrimmed).
struct DiskData {
  std::string serial_number;
  std::string model;
  std::string firmware_revision;
};

// Writes the device id into |buffer|: false (buffer untouched) when |buffer|
// is null, |length| is below 32 or no id can be had; else the first |length|
// bytes are zeroed, the 32 characters and a terminating zero written.
// |buffer| must hold at least max(33, length) bytes. Safe on any thread; one
// computation at a time, so that every caller of a process gets the same id.
// Bounded: the slow query is given up after kWmiQueryTimeoutMs.
bool GetDeviceId(char* buffer, size_t length);

// The file that keeps the last complete id, resolved at the first
// computation (so that naming it costs nothing at start-up). Null: none.
using DeviceIdStoreResolver = FilePath (*)();
void SetDeviceIdStoreResolver(DeviceIdStoreResolver resolver);

// False when no MAC address can be found or the digest cannot be computed.
// |complete| (optional) tells whether every query finished; the disk part is
// missing when one did not.
bool ComputeDeviceDigest(MD5Digest* digest, bool* complete = nullptr);
// The adapter's address as uppercase hex without separators, "" when none.
std::string GetMacAddress();
enum class DiskQuery { kFound, kNone, kUnfinished };
DiskQuery QueryDiskInfo(DiskData* disk);
bool GetDiskInfo(DiskData* disk);

// Portable pieces.
std::string FormatMacText(const std::vector<uint8_t>& address);
// True for a locally administered unicast address (second digit 2, 6, A, E),
// e.g. a randomised one.
bool IsLocallyAdministeredMacText(std::string_view mac_text);
// MAC text, then " serial model firmware" when |disk| is given.
std::string BuildFingerprint(std::string_view mac_text, const DiskData* disk);

// One entry of the adapter list, in list order.
struct NetworkAdapterRecord {
  std::string name;  // the adapter's device name
  bool has_gateway = false;
  std::vector<uint8_t> address;
};

// One Win32_DiskDrive object; a member is absent when it is missing, null or
// not a string.
struct WmiDiskDriveRecord {
  std::optional<std::string> name;
  std::optional<std::string> serial_number;
  std::optional<std::string> model;
  std::optional<std::string> firmware_revision;
};

}  // namespace corvane

#endif  // UTILS_DEVICE_ID_H_

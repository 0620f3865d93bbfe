/*
 * Derives a per-process device id by hashing a fingerprint made of a MAC address and the first
 * physical disk's strings with MD5. The MAC comes from the first gateway adapter, or that
 * adapter's permanent address if its current one is locally administered, or else from NetBIOS.
 * Disk data comes from numbered drive probes, then from a WMI walk on a detached thread that is
 * waited on for at most kWmiQueryTimeoutMs. GetDeviceId computes once under the cache mutex,
 * reconciles the result with the stored id file and copies it out.
 */
#include "utils/device_id.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "base/files/file_util.h"
#include "base/strings/string_util.h"
#include "utils/device_id_hardware.h"

namespace corvane {

namespace {

constexpr int kMaxPhysicalDrives = 16;
constexpr char kFirstDriveWmiName[] = "\\\\.\\physicaldrive0";

// Held for the whole computation: two first callers must not get two ids
// (one whose slow query finished, one whose did not).
struct IdCache {
  std::mutex lock;
  std::string id;  // empty until computed
  // Read under the lock only at the first computation, so setting a resolver after an id is cached
  // changes nothing for this process.
  DeviceIdStoreResolver store = nullptr;
};

IdCache& Cache() {
  // Never destroyed: a thread may still ask while the process ends.
  static IdCache* cache = new IdCache;
  return *cache;
}

// The WMI walk's outcome, shared with its thread, which may outlive the wait.
struct WmiWalk {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  DiskQuery result = DiskQuery::kUnfinished;
  DiskData disk;
};

// The shared_ptr keeps the WmiWalk alive for whichever side finishes last; a thread that cannot be
// started counts as unfinished.
DiskQuery WalkWmiDiskDrives(HardwareQueries& hardware, DiskData* disk) {
  auto walk = std::make_shared<WmiWalk>();
  try {
    std::thread([walk, &hardware] {
      DiskData found;
      DiskQuery result = DiskQuery::kNone;
      // The visitor stops at a record without a name and skips other names. On the first matching
      // name it copies the strings, turning absent ones into empty strings.
      const bool finished = hardware.VisitWmiDiskDrives([&](const WmiDiskDriveRecord& drive) {
        if (!drive.name) return false;
        if (!EqualsCaseInsensitiveASCII(*drive.name, kFirstDriveWmiName)) return true;
        found.serial_number = drive.serial_number.value_or(std::string());
        found.model = drive.model.value_or(std::string());
        found.firmware_revision = drive.firmware_revision.value_or(std::string());
        result = DiskQuery::kFound;
        return false;
      });
      std::lock_guard<std::mutex> hold(walk->lock);
      // Parsed as (finished || found) ? result : kUnfinished. A match counts even if the query
      // then reports failure, a walk that ends with no match gives kNone, and anything else is
      // kUnfinished.
      walk->result = finished || result == DiskQuery::kFound ? result : DiskQuery::kUnfinished;
      walk->disk = found;
      walk->done = true;
      walk->ended.notify_all();
    }).detach();
  } catch (...) {
    return DiskQuery::kUnfinished;
  }
  std::unique_lock<std::mutex> hold(walk->lock);
  // If the deadline passes with done still false, result keeps its initial kUnfinished and disk is
  // left alone; the late thread then writes into a WmiWalk nobody reads.
  walk->ended.wait_for(hold, std::chrono::milliseconds(kWmiQueryTimeoutMs),
                       [&] { return walk->done; });
  if (walk->result == DiskQuery::kFound) *disk = walk->disk;
  return walk->result;
}

bool IsDeviceIdText(const std::string& text) {
  if (text.size() != kDeviceIdLength) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The last complete id, "" when none is kept.
std::string LoadStoredId(const FilePath& store) {
  std::string text;
  // The 34-byte limit leaves room for a trailing CR LF. An empty path or an unreadable or larger
  // file gives no stored id.
  if (store.empty() || !ReadFileToStringWithMaxSize(store, &text, kDeviceIdLength + 2)) return "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return IsDeviceIdText(text) ? text : std::string();
}

// Tests swap the queries while no other thread computes.
HardwareQueries*& InjectedQueries() {
  static HardwareQueries* queries = nullptr;
  return queries;
}

HardwareQueries& Hardware() {
  if (InjectedQueries()) return *InjectedQueries();
  return SystemHardwareQueries();
}

// Only the first adapter with a gateway is used. If its address is empty, the text is "" and
// GetMacAddress falls back to NetBIOS instead of trying the next gateway adapter.
std::string GatewayAdapterMacText(HardwareQueries& hardware) {
  std::vector<NetworkAdapterRecord> adapters;
  if (!hardware.GetAdapters(&adapters)) return std::string();
  const NetworkAdapterRecord* gateway_adapter = nullptr;
  for (const auto& adapter : adapters) {
    if (adapter.has_gateway) {
      gateway_adapter = &adapter;
      break;
    }
  }
  if (!gateway_adapter) return std::string();
  std::string text = FormatMacText(gateway_adapter->address);
  if (!IsLocallyAdministeredMacText(text)) return text;
  // A randomised address changes between networks; the burnt-in one does not.
  std::vector<uint8_t> permanent;
  if (!hardware.QueryPermanentAddress(gateway_adapter->name, &permanent)) return std::string();
  return FormatMacText(permanent);
}

std::string NetbiosMacText(HardwareQueries& hardware) {
  std::vector<uint8_t> lanas;
  if (!hardware.EnumerateNetbiosAdapters(&lanas)) return std::string();
  // Walks the LANAs from last to first; the post-decrement test also handles an empty list.
  for (size_t i = lanas.size(); i-- > 0;) {
    if (!hardware.ResetNetbiosAdapter(lanas[i])) continue;
    std::vector<uint8_t> address;
    if (hardware.QueryNetbiosAddress(lanas[i], &address)) {
      if (address.size() > 6) address.resize(6);
      return FormatMacText(address);
    }
  }
  return std::string();
}

}  // namespace

std::string FormatMacText(const std::vector<uint8_t>& address) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t byte : address) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0xf]);
  }
  return text;
}

bool IsLocallyAdministeredMacText(std::string_view mac_text) {
  if (mac_text.size() < 2) return false;
  // The second digit is the first byte's low nibble, and 2, 6, A and E have the local bit set and
  // the group bit clear. So "02..." is true and "03..." false; only uppercase digits, as
  // FormatMacText writes, can match.
  const char second = mac_text[1];
  return second == '2' || second == '6' || second == 'A' || second == 'E';
}

std::string BuildFingerprint(std::string_view mac_text, const DiskData* disk) {
  std::string text(mac_text);
  if (disk) {
    text += ' ';
    text += disk->serial_number;
    text += ' ';
    text += disk->model;
    text += ' ';
    text += disk->firmware_revision;
  }
  return text;
}

std::string GetMacAddress() {
  HardwareQueries& hardware = Hardware();
  std::string text = GatewayAdapterMacText(hardware);
  if (text.empty()) text = NetbiosMacText(hardware);
  return text;
}

DiskQuery QueryDiskInfo(DiskData* disk) {
  HardwareQueries& hardware = Hardware();
  for (int number = 0; number < kMaxPhysicalDrives; ++number) {
    DiskData found;
    if (hardware.QueryPhysicalDrive(number, &found)) {
      *disk = found;
      return DiskQuery::kFound;
    }
  }
  return WalkWmiDiskDrives(hardware, disk);
}

bool GetDiskInfo(DiskData* disk) { return QueryDiskInfo(disk) == DiskQuery::kFound; }

bool ComputeDeviceDigest(MD5Digest* digest, bool* complete) {
  if (complete) *complete = false;
  const std::string mac = GetMacAddress();
  if (mac.empty()) return false;
  DiskData disk;
  const DiskQuery query = QueryDiskInfo(&disk);
  if (!MD5Sum(BuildFingerprint(mac, query == DiskQuery::kFound ? &disk : nullptr), digest))
    return false;
  // kNone counts as complete: when no disk is found, the MAC-only id is still kept. Only
  // kUnfinished marks the digest incomplete.
  if (complete) *complete = query != DiskQuery::kUnfinished;
  return true;
}

void SetDeviceIdStoreResolver(DeviceIdStoreResolver resolver) {
  IdCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  cache.store = resolver;
}

bool GetDeviceId(char* buffer, size_t length) {
  if (!buffer || length < kDeviceIdLength) return false;
  IdCache& cache = Cache();
  // Held through the whole computation, including the WMI wait, so concurrent first callers block
  // and then share one id.
  std::lock_guard<std::mutex> hold(cache.lock);
  if (cache.id.empty()) {
    MD5Digest digest;
    bool complete = false;
    const bool computed = ComputeDeviceDigest(&digest, &complete);
    const FilePath store = cache.store ? cache.store() : FilePath();
    const std::string stored = LoadStoredId(store);
    // A complete digest wins and replaces a differing stored id. An incomplete one defers to a
    // stored id, and without one it is used for this process but never written.
    if (computed && complete) {
      cache.id = MD5DigestToHex(digest);
      if (cache.id != stored && !store.empty() && CreateDirectory(store.DirName()))
        WriteFileDurably(store, cache.id);
    } else if (!stored.empty()) {
      // One machine, one id: not one per speed of its services.
      cache.id = stored;
    } else if (computed) {
      cache.id = MD5DigestToHex(digest);
    } else {
      // Nothing is cached on failure, so the next call queries the hardware again.
      return false;
    }
  }
  // The terminator lands at index 32, so a call with length 32 still needs a 33-byte buffer.
  std::memset(buffer, 0, length);
  std::memcpy(buffer, cache.id.data(), kDeviceIdLength);
  buffer[kDeviceIdLength] = '\0';
  return true;
}

void SetHardwareQueriesForTesting(HardwareQueries* queries) {
  // Clearing the cached id makes the next GetDeviceId recompute from the new queries.
  InjectedQueries() = queries;
  IdCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  cache.id.clear();
}

}  // namespace corvane

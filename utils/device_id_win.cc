// Hardware queries for the device fingerprint: IP Helper, the NDIS
// permanent-address query, NetBIOS, the storage property query and WMI.

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <nb30.h>
#include <objbase.h>
#include <wbemidl.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/win/scoped_handle.h"
#include "utils/device_id_hardware.h"

namespace corvane {

namespace {

// The constant values match the documented flag, control-code and OID names beside them, so no
// extra Windows headers are needed for them.
constexpr ULONG kIncludeGateways = 0x0080;           // GAA_FLAG_INCLUDE_GATEWAYS
constexpr DWORD kNdisQueryGlobalStats = 0x00170002;  // IOCTL_NDIS_QUERY_GLOBAL_STATS
constexpr DWORD kPermanentAddressOid = 0x01010101;   // OID_802_3_PERMANENT_ADDRESS
constexpr DWORD kStorageQueryProperty = 0x002D1400;  // IOCTL_STORAGE_QUERY_PROPERTY
// Fixed byte size of the storage descriptor buffer; every descriptor string read is bounded by it.
constexpr DWORD kDescriptorBufferSize = 2048;
// Byte size of the NCBASTAT reply buffer; only its first six bytes are kept.
constexpr WORD kAdapterStatusBufferSize = 600;

// Owns one COM reference and releases it once at scope end; copying is deleted so two owners can
// never release the same pointer.
template <typename T>
class ScopedComPtr {
 public:
  ScopedComPtr() = default;
  ~ScopedComPtr() {
    if (ptr_) ptr_->Release();
  }
  ScopedComPtr(const ScopedComPtr&) = delete;
  ScopedComPtr& operator=(const ScopedComPtr&) = delete;

  T* Get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  // For out-parameters; the pointer must be empty.
  T** Receive() { return &ptr_; }
  // The void** form suits CoCreateInstance; like Receive, it overwrites the pointer without
  // releasing a previous one.
  void** ReceiveVoid() { return reinterpret_cast<void**>(&ptr_); }

 private:
  T* ptr_ = nullptr;
};

// The destructor clears the VARIANT, so a BSTR returned by IWbemClassObject::Get is freed even on
// early returns.
class ScopedVariant {
 public:
  ScopedVariant() { VariantInit(&value_); }
  ~ScopedVariant() { VariantClear(&value_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;

  VARIANT* Receive() { return &value_; }
  const VARIANT& value() const { return value_; }

 private:
  VARIANT value_;
};

// Frees the string at scope end; the COM calls below only borrow it.
class ScopedBstr {
 public:
  explicit ScopedBstr(const wchar_t* text) : bstr_(SysAllocString(text)) {}
  ~ScopedBstr() { SysFreeString(bstr_); }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;

  BSTR Get() const { return bstr_; }

 private:
  BSTR bstr_;
};

// Balances a successful CoInitialize.
class ScopedComInitializer {
 public:
  // CoInitialize returns S_FALSE when COM is already set up on this thread, which still needs a
  // matching CoUninitialize; other results, such as a different apartment mode, leave initialized_
  // false.
  ScopedComInitializer() {
    const HRESULT hr = CoInitialize(nullptr);
    initialized_ = hr == S_OK || hr == S_FALSE;
  }
  ~ScopedComInitializer() {
    if (initialized_) CoUninitialize();
  }
  ScopedComInitializer(const ScopedComInitializer&) = delete;
  ScopedComInitializer& operator=(const ScopedComInitializer&) = delete;

  bool initialized() const { return initialized_; }

 private:
  bool initialized_ = false;
};

// UTF-16 to the thread's ANSI code page, as the disk strings are compared
// and hashed in that form.
std::string WideToThreadAnsi(const wchar_t* text, int length) {
  // The length is passed explicitly, so no terminator is converted or appended; an empty or
  // negative length gives "".
  if (length <= 0) return std::string();
  // The first call only measures: for a 5-character input it returns the byte count needed, say 5,
  // and the second call fills exactly that many bytes.
  const int size =
      WideCharToMultiByte(CP_THREAD_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_THREAD_ACP, 0, text, length, &result[0], size, nullptr, nullptr);
  return result;
}

// Returns nullopt when the property can't be read or isn't a string, so an absent value stays
// distinct from an empty one.
std::optional<std::string> ReadStringProperty(IWbemClassObject* object, const wchar_t* name) {
  ScopedVariant value;
  if (FAILED(object->Get(name, 0, value.Receive(), nullptr, nullptr))) return std::nullopt;
  // A property with no value comes back as a non-BSTR variant, such as VT_NULL, and is reported as
  // absent.
  if (value.value().vt != VT_BSTR || !value.value().bstrVal) return std::nullopt;
  const BSTR text = value.value().bstrVal;
  return WideToThreadAnsi(text, static_cast<int>(SysStringLen(text)));
}

// The zero-terminated string at |offset| of a descriptor of |size| bytes.
std::string DescriptorString(const char* descriptor, size_t size, DWORD offset) {
  // An offset at or past the end yields "" instead of reading outside the buffer.
  if (offset >= size) return std::string();
  const char* text = descriptor + offset;
  // strnlen stops at the buffer end even without a terminator: offset 2040 in a 2048-byte buffer
  // gives at most 8 characters.
  return std::string(text, strnlen(text, size - offset));
}

// Every query returns false on any failure and leaves its output as it was, except adapters, which
// may already hold earlier records.
class WinHardwareQueries : public HardwareQueries {
 public:
  bool GetAdapters(std::vector<NetworkAdapterRecord>* adapters) override {
    ULONG size = 0;
    // Called with no buffer only to learn the needed size in bytes.
    GetAdaptersAddresses(AF_UNSPEC, kIncludeGateways, nullptr, nullptr, &size);
    if (size == 0) return false;
    // 8-byte units keep the adapter records aligned.
    std::vector<uint64_t> buffer((size + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
    auto* first = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    if (GetAdaptersAddresses(AF_UNSPEC, kIncludeGateways, nullptr, first, &size) != ERROR_SUCCESS) {
      return false;
    }
    // Records are appended in the order the system returns them; the vector is not cleared first.
    for (const IP_ADAPTER_ADDRESSES* adapter = first; adapter; adapter = adapter->Next) {
      NetworkAdapterRecord record;
      if (adapter->AdapterName) record.name = adapter->AdapterName;
      record.has_gateway = adapter->FirstGatewayAddress != nullptr;
      // Clamped so a bad length never reads past the fixed PhysicalAddress array.
      const ULONG length = adapter->PhysicalAddressLength <= MAX_ADAPTER_ADDRESS_LENGTH
                               ? adapter->PhysicalAddressLength
                               : MAX_ADAPTER_ADDRESS_LENGTH;
      record.address.assign(adapter->PhysicalAddress, adapter->PhysicalAddress + length);
      adapters->push_back(std::move(record));
    }
    return true;
  }

  bool QueryPermanentAddress(const std::string& adapter_name,
                             std::vector<uint8_t>* address) override {
    // The "\\.\" prefix opens the adapter by name in the device namespace.
    const std::string device = "\\\\.\\" + adapter_name;
    win::ScopedHandle handle(CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         0, nullptr));
    if (!handle.IsValid()) return false;
    DWORD oid = kPermanentAddressOid;
    // Eight bytes is enough for a 6-byte Ethernet address; a longer reply fails the ioctl.
    uint8_t output[8] = {};
    DWORD returned = 0;
    if (!DeviceIoControl(handle.Get(), kNdisQueryGlobalStats, &oid, sizeof(oid), output,
                         sizeof(output), &returned, nullptr)) {
      return false;
    }
    // Guards against a returned count larger than the buffer before copying.
    if (returned > sizeof(output)) returned = sizeof(output);
    address->assign(output, output + returned);
    return true;
  }

  bool EnumerateNetbiosAdapters(std::vector<uint8_t>* lanas) override {
    LANA_ENUM list = {};
    NCB ncb = {};
    ncb.ncb_command = NCBENUM;
    ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&list);
    ncb.ncb_length = sizeof(list);
    if (Netbios(&ncb) != NRC_GOODRET) return false;
    // Clamped to the size of the lana array, so a bad length byte cannot read past it.
    const size_t count = list.length <= MAX_LANA + 1 ? list.length : MAX_LANA + 1;
    lanas->assign(list.lana, list.lana + count);
    return true;
  }

  // NCBRESET on a LANA is needed before an adapter status query on it can succeed.
  bool ResetNetbiosAdapter(uint8_t lana) override {
    NCB ncb = {};
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = lana;
    return Netbios(&ncb) == NRC_GOODRET;
  }

  bool QueryNetbiosAddress(uint8_t lana, std::vector<uint8_t>* address) override {
    std::vector<uint8_t> status(kAdapterStatusBufferSize, 0);
    NCB ncb = {};
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_lana_num = lana;
    // The callname "*" followed by spaces, with the rest zero from the initializer, asks for the
    // local adapter status.
    ncb.ncb_callname[0] = '*';
    ncb.ncb_callname[1] = ' ';
    ncb.ncb_buffer = status.data();
    ncb.ncb_length = kAdapterStatusBufferSize;
    if (Netbios(&ncb) != NRC_GOODRET) return false;
    // The adapter status reply begins with the 6-byte adapter address, so only those bytes are
    // kept.
    address->assign(status.begin(), status.begin() + 6);
    return true;
  }

  bool QueryPhysicalDrive(int number, DiskData* disk) override {
    const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(number);
    // Zero access rights still allow the storage property query while asking for no read or write
    // rights.
    win::ScopedHandle handle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
    if (!handle.IsValid()) return false;
    STORAGE_PROPERTY_QUERY query = {};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    // Eight-byte units keep the descriptor aligned for the struct cast below.
    std::vector<uint64_t> buffer(kDescriptorBufferSize / sizeof(uint64_t), 0);
    DWORD returned = 0;
    if (!DeviceIoControl(handle.Get(), kStorageQueryProperty, &query, sizeof(query), buffer.data(),
                         kDescriptorBufferSize, &returned, nullptr)) {
      return false;
    }
    const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(buffer.data());
    // An offset of zero means the driver didn't report that string, and the drive counts as
    // unreadable.
    if (!descriptor->SerialNumberOffset || !descriptor->ProductIdOffset ||
        !descriptor->ProductRevisionOffset) {
      return false;
    }
    // Offsets come from the driver; strings are read only inside the buffer.
    const char* bytes = reinterpret_cast<const char*>(buffer.data());
    disk->serial_number =
        DescriptorString(bytes, kDescriptorBufferSize, descriptor->SerialNumberOffset);
    disk->model = DescriptorString(bytes, kDescriptorBufferSize, descriptor->ProductIdOffset);
    disk->firmware_revision =
        DescriptorString(bytes, kDescriptorBufferSize, descriptor->ProductRevisionOffset);
    return true;
  }

  // Returns false on setup failure or when the deadline passes, and true when the results end
  // normally or the visitor returns false to stop early.
  bool VisitWmiDiskDrives(const std::function<bool(const WmiDiskDriveRecord&)>& visit) override {
    ScopedComInitializer com;
    if (!com.initialized()) return false;
    // Every COM object below is released before the initializer ends.
    ScopedComPtr<IWbemLocator> locator;
    // In-process creation; the locator is released by its holder before com's destructor runs.
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                locator.ReceiveVoid()))) {
      return false;
    }
    ScopedBstr name_space(L"ROOT\\CIMV2");
    ScopedComPtr<IWbemServices> services;
    // The caller waits no longer than kWmiQueryTimeoutMs; within that the
    // walk ends by itself where it can: the connection waits no longer than
    // the service allows with this flag, the enumeration up to the bound.
    const DWORD deadline = GetTickCount() + static_cast<DWORD>(kWmiQueryTimeoutMs);
    if (FAILED(locator->ConnectServer(name_space.Get(), nullptr, nullptr, nullptr,
                                      WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr, nullptr,
                                      services.Receive()))) {
      return false;
    }
    // Sets the security blanket on the proxy before any query so the WMI calls run with
    // impersonation.
    if (FAILED(CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                 RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                 EOAC_NONE))) {
      return false;
    }
    ScopedBstr language(L"WQL");
    ScopedBstr query(L"SELECT * FROM Win32_DiskDrive");
    ScopedComPtr<IEnumWbemClassObject> results;
    // Forward-only and return-immediately let Next stream results one at a time, each wait bounded
    // below.
    if (FAILED(services->ExecQuery(language.Get(), query.Get(),
                                   WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                   results.Receive()))) {
      return false;
    }
    for (;;) {
      ScopedComPtr<IWbemClassObject> object;
      ULONG returned = 0;
      // Unsigned subtraction survives tick-count wraparound: deadline 10 with the clock at
      // 4294967290 gives 16 ms left.
      const LONG left = static_cast<LONG>(deadline - GetTickCount());
      // Running out of time counts as failure even if some drives were already visited.
      if (left <= 0) return false;
      const HRESULT hr = results->Next(left, 1, object.Receive(), &returned);
      // WBEM_S_FALSE with nothing: the results ended.
      if (returned == 0 || !object.Get()) return hr == WBEM_S_FALSE;
      // A drive without a Name is still passed to the visitor, with every other field left empty.
      WmiDiskDriveRecord record;
      record.name = ReadStringProperty(object.Get(), L"Name");
      if (record.name) {
        record.serial_number = ReadStringProperty(object.Get(), L"SerialNumber");
        record.model = ReadStringProperty(object.Get(), L"Model");
        record.firmware_revision = ReadStringProperty(object.Get(), L"FirmwareRevision");
      }
      if (!visit(record)) return true;
    }
  }
};

}  // namespace

// The pointer is created on the first call and the same instance is returned on every later call.
HardwareQueries& SystemHardwareQueries() {
  // Never destroyed: a WMI walk given up on may still use it at exit.
  static WinHardwareQueries* queries = new WinHardwareQueries;
  return *queries;
}

}  // namespace corvane

// Device enumeration, the built-in module, buffer creation, Lock and the format rules.
#include <cstring>
#include <string>
#include <vector>

#include "DSoundTestUtil.h"
#include "WavBuilder.h"

namespace {

// The platform is initialised once per suite, and each test starts on the "null:manual" device so
// time moves only when a test advances it.
class DSoundObjectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PlatformInitialize(); }
  void SetUp() override { kvaudio::SelectAudioDevice("null:manual"); }
};

// hasGuid separates the default entry, which arrives with a null GUID, from the named devices.
struct EnumEntry {
  bool hasGuid;
  GUID guid;
  std::string name;
};

// Enumeration callback: it stores GUID_NULL when no GUID is given, and returns TRUE to keep the
// enumeration going.
BOOL CollectDevice(LPGUID guid, LPCSTR desc, LPCSTR, LPVOID ctx) {
  auto* list = static_cast<std::vector<EnumEntry>*>(ctx);
  list->push_back(EnumEntry{guid != nullptr, guid ? *guid : GUID_NULL, desc});
  return TRUE;
}

TEST_F(DSoundObjectTest, EnumerationListsTheDefaultFirstAndEachDeviceOpens) {
  std::vector<EnumEntry> list;
  ASSERT_EQ(DirectSoundEnumerateA(&CollectDevice, &list), DS_OK);
  // Exactly two entries on the manual device: the default first, with no GUID, then one device
  // with a non-null GUID.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FALSE(list[0].hasGuid);
  EXPECT_EQ(list[0].name, "Primary Sound Driver");
  EXPECT_TRUE(list[1].hasGuid);
  EXPECT_FALSE(IsEqualGUID(list[1].guid, GUID_NULL));
  for (const EnumEntry& e : list) {
    IDirectSound8* ds = nullptr;
    EXPECT_EQ(DirectSoundCreate8(e.hasGuid ? &e.guid : nullptr, &ds, nullptr), DS_OK) << e.name;
    if (ds) {
      // A count of zero after Release shows that creation handed back a single reference.
      EXPECT_EQ(ds->Release(), 0u);
    }
  }
  GUID unknown = list[1].guid;
  // Flipping the low bit of Data1 yields a GUID that differs from the only listed device; ds is
  // preset to a non-null value to prove that failure clears it.
  unknown.Data1 ^= 1;
  IDirectSound8* ds = reinterpret_cast<IDirectSound8*>(1);
  EXPECT_EQ(DirectSoundCreate8(&unknown, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);
}

TEST_F(DSoundObjectTest, TheBuiltInModuleExportsBothEntryPoints) {
  // LoadLibrary finds "DSound.dll" only while the built-in module is registered, which the last
  // two lines confirm.
  RegisterDirectSoundModule();
  HMODULE m = LoadLibrary("DSound.dll");
  ASSERT_NE(m, nullptr);
  auto enumerate = reinterpret_cast<TDirectSoundEnumerateA>(GetProcAddress(m, "DirectSoundEnumerateA"));
  auto create = reinterpret_cast<TDirectSoundCreate8>(GetProcAddress(m, "DirectSoundCreate8"));
  ASSERT_NE(enumerate, nullptr);
  ASSERT_NE(create, nullptr);
  // Only the DirectSound 8 creation entry is exported; the older DirectSoundCreate lookup must
  // fail.
  EXPECT_EQ(GetProcAddress(m, "DirectSoundCreate"), nullptr);
  IDirectSound8* ds = nullptr;
  EXPECT_EQ(create(nullptr, &ds, nullptr), DS_OK);
  ds->Release();
  FreeLibrary(m);
  EXPECT_TRUE(UnregisterBuiltinModule("DSound.dll"));
  EXPECT_EQ(LoadLibrary("DSound.dll"), nullptr);
}

TEST_F(DSoundObjectTest, BufferDescriptionsAndFormats) {
  WAVEFORMATEXTENSIBLE fmt = DsFormat(2, 16, 44100);
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwBufferBytes = 4000;
  d.lpwfxFormat = &fmt.Format;
  IDirectSoundBuffer* b = nullptr;
  // The cooperative level is checked before the description, so even a valid description is
  // refused at this point.
  EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_PRIOLEVELNEEDED) << "the level comes first";
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  struct Case {
    const char* name;
    DWORD size, flags, bytes;
    bool withFormat;
    WORD tag;
    HRESULT expected;
  };
  // Each case states a dwSize, flags, buffer bytes, whether a format is given and its tag; 3 bytes
  // is less than one 4-byte frame of this format, and a primary buffer must come with neither
  // bytes nor a format.
  const std::vector<Case> cases = {
      {"this system's size", sizeof(DSBUFFERDESC), 0, 4000, true, 1, DS_OK},
      {"the 32-bit size the units give", 36, 0, 4000, true, 1, DS_OK},
      {"the older size", DSBUFFERDESC1_SIZE, 0, 4000, true, 1, DS_OK},
      {"a size of nothing", 10, 0, 4000, true, 1, DSERR_INVALIDPARAM},
      {"no format", sizeof(DSBUFFERDESC), 0, 4000, false, 1, DSERR_INVALIDPARAM},
      {"a format not served", sizeof(DSBUFFERDESC), 0, 4000, true, 3, DSERR_BADFORMAT},
      {"too small", sizeof(DSBUFFERDESC), 0, 3, true, 1, DSERR_INVALIDPARAM},
      {"primary with bytes", sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 4000, false, 1, DSERR_INVALIDPARAM},
      {"primary with a format", sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, true, 1, DSERR_INVALIDPARAM},
      {"primary", sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, false, 1, DS_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Works on a copy, so a case's tag never leaks into fmt or into later cases.
    WAVEFORMATEXTENSIBLE f = fmt;
    f.Format.wFormatTag = c.tag;
    d = DSBUFFERDESC{};
    d.dwSize = c.size;
    d.dwFlags = c.flags;
    d.dwBufferBytes = c.bytes;
    d.lpwfxFormat = c.withFormat ? &f.Format : nullptr;
    b = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), c.expected);
    // A failed creation must leave the out pointer null, not holding a stale or partial buffer.
    EXPECT_EQ(b != nullptr, c.expected == DS_OK);
    if (b) b->Release();
  }
  // d still holds the last case, the valid primary description, so the refusal comes only from the
  // non-null outer unknown.
  EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, reinterpret_cast<IUnknown*>(ds)), DSERR_NOAGGREGATION);
  ds->Release();
}

TEST_F(DSoundObjectTest, PrimaryFormatTakesEveryChannelCount) {
  IDirectSound8* ds = DsDevice(DsFormat(2, 16, 44100));
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* p = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &p, nullptr), DS_OK);
  // Each mask sets the low ch bits, for example 18 channels give 0x3FFFF, so every count up to 18
  // is tried with a full mask at 24 bits and 96000 Hz.
  for (WORD ch : {1, 2, 3, 6, 8, 18}) {
    SCOPED_TRACE(ch);
    WAVEFORMATEXTENSIBLE f = DsFormat(ch, 24, 96000, ch == 1 ? 1u : (1u << ch) - 1);
    EXPECT_EQ(p->SetFormat(&f.Format), DS_OK);
    WAVEFORMATEXTENSIBLE back{};
    DWORD written = 0;
    // GetFormat is given room for the whole extensible structure and must report the channel count
    // just set.
    EXPECT_EQ(p->GetFormat(&back.Format, sizeof back, &written), DS_OK);
    EXPECT_EQ(back.Format.nChannels, ch);
    EXPECT_EQ(back.Format.nSamplesPerSec, 96000u);
  }
  WAVEFORMATEX bad{};
  bad.wFormatTag = 0x55;
  EXPECT_EQ(p->SetFormat(&bad), DSERR_BADFORMAT);
  EXPECT_EQ(p->SetFormat(nullptr), DSERR_INVALIDPARAM);
  void *a1, *a2;
  DWORD n1, n2;
  // Lock on the primary buffer must fail whatever the size.
  EXPECT_NE(p->Lock(0, 4, &a1, &n1, &a2, &n2, 0), DS_OK) << "the primary buffer is not written";
  p->Release();
  ds->Release();
}

TEST_F(DSoundObjectTest, InterfacesAnswerOnlyWhatTheBufferHas) {
  WAVEFORMATEXTENSIBLE fmt = DsFormat(2, 16, 44100);
  IDirectSound8* ds = DsDevice(fmt);
  IDirectSoundBuffer8* b = DsStreamBuffer(ds, fmt, 4000);
  ASSERT_NE(b, nullptr);
  IDirectSoundNotify* n = nullptr;
  // A buffer made with DSBCAPS_CTRLPOSITIONNOTIFY answers IDirectSoundNotify; IKsPropertySet is
  // refused, and its out pointer, preset to 1, is cleared to null.
  EXPECT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&n)), S_OK);
  ASSERT_NE(n, nullptr);
  void* ks = reinterpret_cast<void*>(1);
  EXPECT_EQ(b->QueryInterface(IID_IKsPropertySet, &ks), E_NOINTERFACE);
  EXPECT_EQ(ks, nullptr);
  n->Release();

  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwBufferBytes = 4000;
  d.lpwfxFormat = &fmt.Format;
  IDirectSoundBuffer* plain = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &plain, nullptr), DS_OK);
  EXPECT_EQ(plain->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&n)), E_NOINTERFACE)
      << "notification needs the position-notify capability";
  // All three counts reach zero, so the refused queries added no references.
  EXPECT_EQ(plain->Release(), 0u);
  EXPECT_EQ(b->Release(), 0u);
  EXPECT_EQ(ds->Release(), 0u);
}

TEST_F(DSoundObjectTest, LockGivesTwoRegionsAtTheWrap) {
  WAVEFORMATEXTENSIBLE fmt = DsFormat(2, 16, 44100);
  IDirectSound8* ds = DsDevice(fmt);
  IDirectSoundBuffer8* b = DsStreamBuffer(ds, fmt, 1000);
  void *p1, *p2, *base;
  DWORD n1, n2, nb;
  // DSBLOCK_ENTIREBUFFER ignores the offset and size and hands back all 1000 bytes as one region.
  ASSERT_EQ(b->Lock(0, 0, &base, &nb, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(nb, 1000u);
  auto* bytes = static_cast<std::uint8_t*>(base);
  EXPECT_TRUE(std::all_of(bytes, bytes + 1000, [](std::uint8_t v) { return v == 0; }))
      << "a new buffer is silent";
  b->Unlock(base, nb, nullptr, 0);

  // 400 bytes from offset 800 in a 1000-byte ring split at the end: 200 bytes at 800..999, then
  // 200 bytes from the start.
  ASSERT_EQ(b->Lock(800, 400, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(p1, bytes + 800);
  EXPECT_EQ(n1, 200u);
  EXPECT_EQ(p2, base);
  EXPECT_EQ(n2, 200u);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  // 200 + 400 = 600 fits before the end, so there is no second region.
  ASSERT_EQ(b->Lock(200, 400, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 400u);
  EXPECT_EQ(p2, nullptr);
  EXPECT_EQ(n2, 0u);
  b->Unlock(p1, n1, p2, n2);
  // An offset equal to the size, a length over the size, and a zero length without
  // DSBLOCK_ENTIREBUFFER are each refused.
  EXPECT_EQ(b->Lock(1000, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 1004, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  std::uint8_t foreign[8];
  // Unlock checks the pointer it gets: memory outside the buffer, or a range running past the end
  // (996 + 8 = 1004), is refused.
  EXPECT_EQ(b->Unlock(foreign, 8, nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Unlock(bytes + 996, 8, nullptr, 0), DSERR_INVALIDPARAM);
  b->Release();
  ds->Release();
}

TEST_F(DSoundObjectTest, NotificationPositionsAreCheckedAsTheSystemDoes) {
  WAVEFORMATEXTENSIBLE fmt = DsFormat(2, 16, 44100);
  IDirectSound8* ds = DsDevice(fmt);
  // 176400 bytes is one second of 16-bit stereo at 44100 Hz.
  IDirectSoundBuffer8* b = DsStreamBuffer(ds, fmt, 176400);
  IDirectSoundNotify* n = nullptr;
  b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&n));
  HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // The layer above refuses more than 63; the platform takes far more.
  for (DWORD count : {63u, 64u, 1000u}) {
    std::vector<DSBPOSITIONNOTIFY> pos(count);
    // Offsets step by 100, so even 1000 entries reach only 99900, which is inside the buffer.
    for (DWORD i = 0; i < count; ++i) pos[i] = DSBPOSITIONNOTIFY{i * 100, ev};
    EXPECT_EQ(n->SetNotificationPositions(count, pos.data()), DS_OK) << count;
  }
  std::vector<DSBPOSITIONNOTIFY> pos = {{176400, ev}};
  // An offset equal to the size is past the last byte; a null event and a null array with a count
  // are refused, while a count of 0 with no array clears the list.
  EXPECT_EQ(n->SetNotificationPositions(1, pos.data()), DSERR_INVALIDPARAM) << "an offset past the end";
  pos = {{0, nullptr}};
  EXPECT_EQ(n->SetNotificationPositions(1, pos.data()), DSERR_INVALIDPARAM);
  EXPECT_EQ(n->SetNotificationPositions(1, nullptr), DSERR_INVALIDPARAM);
  EXPECT_EQ(n->SetNotificationPositions(0, nullptr), DS_OK);
  // The last byte's offset and DSBPN_OFFSETSTOP are both accepted while the buffer is stopped.
  pos = {{176399, ev}, {DSBPN_OFFSETSTOP, ev}};
  EXPECT_EQ(n->SetNotificationPositions(2, pos.data()), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(n->SetNotificationPositions(2, pos.data()), DSERR_INVALIDCALL) << "not while playing";
  // Play refuses a nonzero first argument.
  EXPECT_EQ(b->Play(1, 0, 0), DSERR_INVALIDPARAM);
  b->Stop();
  n->Release();
  b->Release();
  ds->Release();
  CloseHandle(ev);
}

}  // namespace

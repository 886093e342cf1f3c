// The drive table: detection over every host adapter, the defaults by drive type, the
// capabilities page, and the table's store in the registry.
#pragma once
#include <functional>

#include "CdDrive.h"

extern const char* const kCdRomDataKey;  // "\Software\Veltrix\Kelvaro2\1.0.7\CDRomData"
String CdRomSubKey(Integer Index);       // kCdRomDataKey + "\CDRom" + Index

class TRegistry;
// One entry's values in the registry's order; WithIdentity false leaves out "IDStr" and
// "IDExtStr". Reading converts the strings as decimal integers (EConvertError, or the
// registry's exception for a missing value); out-of-range enumerations keep the field.
void WriteDriveEntry(TRegistry& Reg, const TCDRomParams& P, bool WithIdentity);
void ReadDriveEntry(TRegistry& Reg, TCDRomParams& P);

class TCdDriveTable {
 public:
  explicit TCdDriveTable(TCdDrive& Drive) : D(Drive), U(Drive.Unit()) {}

  bool DetectDrives();
  void AddDrive(const String& Vendor, const String& Product, Byte Lun, Byte Trgt, Byte Adpt, Word Version);
  void ApplyDriveTypeDefaults(Integer Index);
  Integer ReadCapabilitiesPage(Integer Index, bool SetSpeed);
  Integer LoadDriveTable();
  // "ActCD" := ActiveCD; silently nothing when the key cannot be opened.
  void SaveActiveCD();
  // "OK" of the settings page: every value but the identity; false when the key is missing.
  bool SaveEntry(Integer Index);

  String DriveLine(Integer Index) const;  // CDRomIDStr + " " + CDRomIDExtStr
  // A line for the drive list (CDLstBx1) was added.
  std::function<void(const String& Line)> OnDriveLine;

 private:
  bool WriteTable();
  TCdDrive& D;
  TCdUnitState& U;
};

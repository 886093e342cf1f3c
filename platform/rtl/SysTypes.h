// The class library's basic types: sized integers, String, TObject, the exception
// hierarchy and the event signature every adapter and unit shares.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

using Byte = std::uint8_t;
using Word = std::uint16_t;
using SmallInt = std::int16_t;
using ShortInt = std::int8_t;
using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using LongWord = std::uint32_t;
using LongInt = std::int32_t;
using DWORD = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Single = float;
using Extended = long double;  // x87 80-bit on this target
using Boolean = bool;          // one byte
static_assert(sizeof(Boolean) == 1 && sizeof(Extended) >= 10);

// UTF-8 text; string helpers keep the class library's 1-based indexes.
using String = std::string;
using AnsiString = std::string;

class TObject {
 public:
  virtual ~TObject() = default;
};

class Exception : public std::exception {
 public:
  explicit Exception(String message) : FMessage(std::move(message)) {}
  const char* what() const noexcept override { return FMessage.c_str(); }
  const String& Message() const { return FMessage; }

 private:
  String FMessage;
};

#define KV_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {             \
   public:                               \
    using Base::Base;                    \
  }

KV_DECLARE_EXCEPTION(EConvertError, Exception);
KV_DECLARE_EXCEPTION(EStreamError, Exception);
KV_DECLARE_EXCEPTION(EReadError, EStreamError);
KV_DECLARE_EXCEPTION(EWriteError, EStreamError);
KV_DECLARE_EXCEPTION(EFOpenError, EStreamError);
KV_DECLARE_EXCEPTION(EFCreateError, EStreamError);
KV_DECLARE_EXCEPTION(EOutOfMemory, Exception);
KV_DECLARE_EXCEPTION(EStringListError, Exception);
KV_DECLARE_EXCEPTION(EListError, Exception);
KV_DECLARE_EXCEPTION(EAbort, Exception);  // the silent exception: handlers show nothing
KV_DECLARE_EXCEPTION(ERegistryException, Exception);
KV_DECLARE_EXCEPTION(EThread, Exception);

using TNotifyEvent = std::function<void(TObject* Sender)>;

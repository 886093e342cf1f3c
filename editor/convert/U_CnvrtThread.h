// TCnvrtThread: the conversion worker. The constructor (on the user-interface thread) makes
// the output stream at the estimated size and writes the new header; Execute converts the
// lent working stream into it. thCnvrtErr: 0 done, 1 the stream could not be created, 2 the
// output could not grow or a read came up short (nothing of it is to be saved).
#pragma once
#include <memory>

#include "CnvrtEngine.h"
#include "Streams.h"
#include "WorkerThread.h"

class TStaticText;

class TCnvrtThread : public TWorkerThread {
 public:
  TCnvrtThread(UInt64 xEstStreamSize, Word xNewFormatTag, DWORD xNewSampleRate, Word xNewBitsSample,
               Word xNewValidBitsPerSample, Word xNewNumChannels, Word xNewBlockAlign, DWORD xNewAvgBytes,
               DWORD xNewChannelMask, TStaticText* xSmplTxt);
  ~TCnvrtThread() override;

  Integer thCnvrtErr = 0;
  TMemoryStream* thInpStream = nullptr;        // lent, read only; its position is not changed
  std::unique_ptr<TMemoryStream> CnvrtStream;  // the output file; the launcher takes it
  std::array<Byte, kMaxExtChannels> thNewOutSrcArray{};
  Cardinal thgfOrigHdr_HdrSize = 0;
  Cardinal thgfOrigHdr_SampleRate = 0;
  Word thgfOrigHdr_NumChannels = 0;
  Word thgfOrigHdr_BlockAlign = 0;
  Cardinal thgfOrigHdr_DataSize = 0;
  Integer thReadType = 0;
  bool thChangeFormatTag = false, thChangeSampleRate = false, thChangeBitsSample = false,
       thChangeNumChannels = false;
  bool thUseLeft = false, thUseRight = false;

 protected:
  void Execute() override;
  TWorkerStatus StatusShown() const override { return {}; }

 private:
  TCnvrtSpec FSpec;
  UInt64 NewHdrSize = 0;
  UInt64 BytesWritten = 0;
};

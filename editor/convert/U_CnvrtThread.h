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

// The th fields are those of TCnvrtSpec, which the thread carries as its own record.
class TCnvrtThread : public TWorkerThread, public TCnvrtSpec {
 public:
  TCnvrtThread(UInt64 xEstStreamSize, Word xNewFormatTag, DWORD xNewSampleRate, Word xNewBitsSample,
               Word xNewValidBitsPerSample, Word xNewNumChannels, Word xNewBlockAlign, DWORD xNewAvgBytes,
               DWORD xNewChannelMask, TStaticText* xSmplTxt);
  ~TCnvrtThread() override;

  Integer thCnvrtErr = 0;
  TMemoryStream* thInpStream = nullptr;        // lent, read only; its position is not changed
  std::unique_ptr<TMemoryStream> CnvrtStream;  // the output file; the launcher takes it

 protected:
  void Execute() override;
  TWorkerStatus StatusShown() const override { return {}; }

 private:
  UInt64 NewHdrSize = 0;
  UInt64 BytesWritten = 0;
};

/*
 * Builds and runs the conversion worker. The constructor copies the chosen output format into the
 * thread's spec fields, sizes the output stream to the larger of the estimate and the header, and
 * writes the header at its start; any exception leaves no stream and error 1. Execute does nothing
 * after that failure or when no input stream was lent, otherwise converts through a memory sink,
 * reports progress on the status text and sets error 2 for any result but Ok.
 */
#include "U_CnvrtThread.h"

#include <new>

#include "SmpTextStatus.h"

TCnvrtThread::TCnvrtThread(UInt64 xEstStreamSize, Word xNewFormatTag, DWORD xNewSampleRate,
                           Word xNewBitsSample, Word xNewValidBitsPerSample, Word xNewNumChannels,
                           Word xNewBlockAlign, DWORD xNewAvgBytes, DWORD xNewChannelMask,
                           TStaticText* xSmplTxt)
    : TWorkerThread(std::make_unique<TSmpTextStatus>(xSmplTxt)) {
  NewFormatTag = xNewFormatTag;
  NewSampleRate = xNewSampleRate;
  NewBitsSample = xNewBitsSample;
  NewValidBitsPerSample = xNewValidBitsPerSample;
  NewNumChannels = xNewNumChannels;
  NewBlockAlign = xNewBlockAlign;
  NewAvgBytes = xNewAvgBytes;
  NewChannelMask = xNewChannelMask;
  try {
    CnvrtStream = std::make_unique<TMemoryStream>();
    const UInt64 hdr = CnvrtHeaderSize(*this);
    // Not zero-filled: the run writes every byte the final size keeps, and the pages are
    // first touched by the threads that fill them.
    CnvrtStream->SetSizeUninitialized(static_cast<Int64>(std::max(xEstStreamSize, hdr)));
    // Both counters start at the header's length, so the run appends the data right after it.
    NewHdrSize = BytesWritten = WriteCnvrtHeader(*this, static_cast<Byte*>(CnvrtStream->Memory()));
  } catch (const std::exception&) {
    CnvrtStream.reset();
    thCnvrtErr = 1;
  }
}

TCnvrtThread::~TCnvrtThread() { WaitForRun(); }

void TCnvrtThread::Execute() {
  BeginRun();
  if (thCnvrtErr != 0 || !thInpStream) return;
  TCnvrtMemorySink sink(*CnvrtStream);
  const auto r = ConvertRun(*this, static_cast<const Byte*>(thInpStream->Memory()),
                            static_cast<UInt64>(thInpStream->Size()), sink, NewHdrSize, BytesWritten,
                            [this](Cardinal i) { ShowProgress(static_cast<Integer>(i)); });
  if (r != TCnvrtResult::Ok) thCnvrtErr = 2;
}

/*
 * Runs the EQ cascade and the reverb routine on a worker thread over two borrowed memory streams.
 * Each Execute copies its th fields into a field block and hands the routine the bytes at both
 * streams' positions with what remains after them. Progress goes to ShowProgress. Only on success
 * does it seek both streams past the processed bytes and copy the result flag back.
 */
#include "U_SynthThreads.h"

#include "SmpTextStatus.h"

namespace {

Byte* At(TMemoryStream* s) { return static_cast<Byte*>(s->Memory()) + s->Position(); }
UInt64 Left(TMemoryStream* s) {
  // Zero when the position is at or past the end, so the unsigned count never wraps.
  return s->Size() > s->Position() ? static_cast<UInt64>(s->Size() - s->Position()) : 0;
}

}  // namespace

TSynthEQThread::TSynthEQThread(TStaticText* xPrgSTxt)
    : TWorkerThread(std::make_unique<TSmpTextStatus>(xPrgSTxt)) {}

TSynthEQThread::~TSynthEQThread() { WaitForRun(); }

void TSynthEQThread::Execute() {
  if (!thInpStream || !thOutStream) return;
  TSynthEQFields f;
  f.thFirst = thFirst;
  f.thBlockAlign = thBlockAlign;
  f.thFullEQFrames = thFullEQFrames;
  f.thPartEQFrames = thPartEQFrames;
  f.thBits = thBits;
  f.thSr = thSr;
  const bool ok = SynthEQRun(f, At(thInpStream), Left(thInpStream), At(thOutStream), Left(thOutStream),
                             SynthEQState(), [this](Cardinal b) { ShowProgress(static_cast<Integer>(b)); });
  // Copied back even when the run fails, so the next run sees the state this one left.
  thFirst = f.thFirst;
  if (!ok) return;
  // A full EQ frame counts 16 units. For example, 2 full and 5 partial frames at align 4 give (32
  // + 5) * 4 = 148 bytes.
  const Int64 bytes = (Int64{thFullEQFrames} * 16 + thPartEQFrames) * thBlockAlign;
  thInpStream->Seek(bytes, soCurrent);
  thOutStream->Seek(bytes, soCurrent);
  thDoEQ = f.thDoEQ;
}

TSynth_RvrbThread::TSynth_RvrbThread(TStaticText* xPrgSTxt)
    : TWorkerThread(std::make_unique<TSmpTextStatus>(xPrgSTxt)) {}

TSynth_RvrbThread::~TSynth_RvrbThread() { WaitForRun(); }

void TSynth_RvrbThread::Execute() {
  // Cleared first so that every early return reads as a failure.
  thRvrbOk = false;
  if (!thInpStream || !thOutStream) return;
  TSynthRvrbFields f;
  f.thNumSmpl = thNumSmpl;
  f.thReadType = thReadType;
  f.thBlockAlign = thBlockAlign;
  f.thCombVol = thCombVol;
  f.thCombDelay1 = thCombDelay1;
  f.thDoReverb = thDoReverb;
  f.thSampleRate = thSampleRate;
  if (!SynthRvrbRun(f, At(thInpStream), Left(thInpStream), At(thOutStream), Left(thOutStream),
                    [this](Cardinal c) { ShowProgress(static_cast<Integer>(c)); }))
    return;
  // Read types 3 to 5 advance 2 bytes per sample, type 5 advances 3, and any other type moves
  // nothing. For example, type 5 with 1000 samples moves 3000 bytes.
  const Int64 bytes = Int64{thReadType == 5 ? 3 : 2} * ((thReadType >= 3 && thReadType <= 5) ? thNumSmpl : 0);
  thInpStream->Seek(bytes, soCurrent);
  thOutStream->Seek(bytes, soCurrent);
  thRvrbOk = f.thRvrbOk;
}

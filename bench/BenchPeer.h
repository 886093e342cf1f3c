// Running a peer program beside a benchmark: its input as a 16-bit PCM wave file in a
// temporary folder of its own, and the program started without a shell.
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

// Writes Data (16-bit frames of Channels channels at Rate) behind a 44-byte header into a new
// temporary folder; returns the file's path, or "" on failure.
inline std::string KvWritePeerWav(const char* Name, const std::vector<std::uint8_t>& Data, int Channels,
                                  std::uint32_t Rate) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kv_bench_peer.XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return "";
  const std::string path = dir + "/" + Name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return "";
  auto Le = [f](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
  };
  const auto size = static_cast<std::uint32_t>(Data.size());
  std::fwrite("RIFF", 1, 4, f);
  Le(36 + size, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  Le(16, 4);
  Le(1, 2);
  Le(static_cast<std::uint32_t>(Channels), 2);
  Le(Rate, 4);
  Le(Rate * 2 * static_cast<std::uint32_t>(Channels), 4);
  Le(2 * static_cast<std::uint32_t>(Channels), 2);
  Le(16, 2);
  std::fwrite("data", 1, 4, f);
  Le(size, 4);
  const bool ok = std::fwrite(Data.data(), 1, Data.size(), f) == Data.size();
  return std::fclose(f) == 0 && ok ? path : "";
}

// Removes a file KvWritePeerWav wrote (and others named in Extra) and its folder.
inline void KvRemovePeerFiles(const std::string& Path, const std::vector<std::string>& Extra = {}) {
  if (Path.empty()) return;
  for (const std::string& e : Extra) std::remove(e.c_str());
  std::remove(Path.c_str());
  rmdir(Path.substr(0, Path.rfind('/')).c_str());
}

// Runs argv without a shell, its output silenced; the exit status, or -1.
inline int KvSpawnPeer(std::vector<std::string> Argv) {
  std::vector<char*> args;
  for (std::string& a : Argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 1, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", 1, 0);
  pid_t pid = 0;
  const int r = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (r != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

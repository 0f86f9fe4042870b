// The floor of a scan: for each folder, readdir; for each file, open, fstat, read the 336 bytes
// up to the end of the cartridge header, close, and print one line (the title and the name).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  unsigned char header[336];
  for (int i = 1; i < argc; ++i) {
    DIR* dir = opendir(argv[i]);
    if (dir == nullptr) return 1;
    while (const dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      const int fd = openat(dirfd(dir), e->d_name, O_RDONLY);
      if (fd < 0) continue;
      struct stat st;
      if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
          read(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header)) {
        std::printf("%-16.16s  %lld  %s/%s\n", reinterpret_cast<const char*>(header + 0x134),
                    static_cast<long long>(st.st_size), argv[i], e->d_name);
      }
      close(fd);
    }
    closedir(dir);
  }
  return 0;
}

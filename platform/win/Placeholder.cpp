// Kernel and shell calls; filled in by the platform_win sources beside this file.

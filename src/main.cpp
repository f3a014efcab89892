// Placeholder entry point until the shell's loop lands; the build needs one translation unit.
int main() { return 0; }

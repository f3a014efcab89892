# Where a whole install lists what it installed, relative to its prefix: install.cmake writes the
# list there, uninstall.cmake reads it.
set(VORN_MANIFEST share/vorn/install_manifest.txt)

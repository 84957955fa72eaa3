# The release version, set here only; every program's version resource and
# the code that compares versions take it from the generated header.
set(VEL_VERSION_MAJOR 1)
set(VEL_VERSION_MINOR 0)
set(VEL_VERSION_PATCH 3)
set(VEL_VERSION_BUILD 12)

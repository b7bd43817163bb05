# The compiler and linker options of everything the project builds, googletest included.
add_compile_options(-Wall -Wextra -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX)
# Everything links statically, so the binaries import only system DLLs.
add_link_options(-static)
# A guard word on every stack frame that holds an array or takes an address, checked on return, as
# Windows' own compilers do by default; its seed comes from ADVAPI32's CryptGenRandom.
add_compile_options(-fstack-protector-strong)
add_link_options(-fstack-protector-strong)

# Build settings shared by the plug-in, the tests and the tools. The bank cipher values are
# part of the stored file formats: the embedded factory project only decodes with the values it
# was written with, so they are fixed here once and never a per-user setting.
set(VDR_BANK_CIPHER_SEED "0x9c1a6b03448275a4" CACHE STRING "64-bit seed of the sample-bank keystream")
set(VDR_BANK_CIPHER_TAG_A "0x66601c316acc11c7" CACHE STRING "First 64-bit keystream tag")
set(VDR_BANK_CIPHER_TAG_B "0x5dced2955cc60759" CACHE STRING "Second 64-bit keystream tag")
set(VDR_BANK_CIPHER_TAG_C "0xa7fa0adc4d54bc88" CACHE STRING "Third 64-bit keystream tag")

set(VDR_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildConfig.h.in ${VDR_GENERATED_DIR}/vdr/BuildConfig.h @ONLY)

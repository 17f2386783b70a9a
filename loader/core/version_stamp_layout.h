/* The version stamp every carried program and library holds in its section ".tarvix_version"
   (ELF has no version resource). Plain C: the build compiles one small C file per binary
   from loader/stamp/version_stamp.c.in. */
#ifndef TARVIX_VERSION_STAMP_LAYOUT_H
#define TARVIX_VERSION_STAMP_LAYOUT_H

#include <stdint.h>

#define TARVIX_VERSION_STAMP_SECTION ".tarvix_version"
#define TARVIX_VERSION_STAMP_MAGIC "TVXVER1"

struct tarvix_version_stamp {
    char magic[8];          /* TARVIX_VERSION_STAMP_MAGIC */
    uint16_t version[4];    /* major, minor, release, build (little-endian) */
    char description[64];   /* UTF-8, NUL-terminated */
    char internal_name[32];
    char original_name[32];
    char product_name[32];
};

#endif

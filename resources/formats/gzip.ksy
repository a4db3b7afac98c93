# The gzip file of RFC 1952: the member header with its optional extra
# field, original name, comment and header CRC, the deflated data, and the
# trailer's CRC-32 and size. One member is read.
meta:
  id: gzip
  title: gzip compressed file
  file-extension: [gz, tgz]
  endian: le
  bit-endian: le
seq:
  - id: magic
    contents: [0x1f, 0x8b]
  - id: compression_method
    type: u1
    enum: compression_method
  - id: is_text
    type: b1
  - id: has_header_crc
    type: b1
  - id: has_extra
    type: b1
  - id: has_name
    type: b1
  - id: has_comment
    type: b1
  - id: reserved_flags
    type: b3
  - id: modified_time
    type: u4
    doc: Seconds since 1970 (UTC), 0 when none was kept
  - id: extra_flags
    type: u1
  - id: operating_system
    type: u1
    enum: operating_system
  - id: extra
    type: extra_field
    if: has_extra
  - id: name
    type: strz
    encoding: ISO-8859-1
    if: has_name
  - id: comment
    type: strz
    encoding: ISO-8859-1
    if: has_comment
  - id: header_crc16
    type: u2
    if: has_header_crc
  - id: compressed_data
    size: _io.size - _io.pos - 8
    doc: The deflated data (RFC 1951)
  - id: crc32
    type: u4
    doc: CRC-32 of the uncompressed data
  - id: uncompressed_size
    type: u4
    doc: The uncompressed size modulo 2^32
types:
  extra_field:
    seq:
      - id: length
        type: u2
      - id: data
        size: length
enums:
  compression_method:
    8: deflate
  operating_system:
    0: fat
    1: amiga
    2: vms
    3: unix
    4: vm_cms
    5: atari_tos
    6: hpfs
    7: macintosh
    8: z_system
    9: cp_m
    10: tops_20
    11: ntfs
    12: qdos
    13: acorn_riscos
    255: unknown

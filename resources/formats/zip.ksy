# The ZIP archive, as PKWARE's APPNOTE describes it: records one after the
# other, each a "PK" signature and a kind: local file headers with the
# file's bytes, the central directory's entries, and its end record.
# Names are read as UTF-8, which ASCII names are too.
meta:
  id: zip
  title: ZIP archive
  file-extension: [zip, jar, apk, docx, xlsx, odt]
  endian: le
seq:
  - id: records
    type: record
    repeat: eos
types:
  record:
    seq:
      - id: magic
        contents: "PK"
      - id: record_type
        type: u2
        enum: record_type
      - id: body
        type:
          switch-on: record_type
          cases:
            record_type::local_file: local_file
            record_type::central_directory_entry: central_directory_entry
            record_type::end_of_central_directory: end_of_central_directory
            record_type::data_descriptor: data_descriptor
  local_file:
    seq:
      - id: version_needed
        type: u2
      - id: flags
        type: u2
      - id: compression
        type: u2
        enum: compression
      - id: modified_time
        type: u2
      - id: modified_date
        type: u2
      - id: crc32
        type: u4
      - id: compressed_size
        type: u4
      - id: uncompressed_size
        type: u4
      - id: name_length
        type: u2
      - id: extra_length
        type: u2
      - id: name
        type: str
        size: name_length
        encoding: UTF-8
      - id: extra
        size: extra_length
      - id: data
        size: compressed_size
  central_directory_entry:
    seq:
      - id: version_made_by
        type: u2
      - id: version_needed
        type: u2
      - id: flags
        type: u2
      - id: compression
        type: u2
        enum: compression
      - id: modified_time
        type: u2
      - id: modified_date
        type: u2
      - id: crc32
        type: u4
      - id: compressed_size
        type: u4
      - id: uncompressed_size
        type: u4
      - id: name_length
        type: u2
      - id: extra_length
        type: u2
      - id: comment_length
        type: u2
      - id: disk_number_start
        type: u2
      - id: internal_attributes
        type: u2
      - id: external_attributes
        type: u4
      - id: local_header_offset
        type: u4
      - id: name
        type: str
        size: name_length
        encoding: UTF-8
      - id: extra
        size: extra_length
      - id: comment
        type: str
        size: comment_length
        encoding: UTF-8
  end_of_central_directory:
    seq:
      - id: disk_number
        type: u2
      - id: central_directory_disk
        type: u2
      - id: entries_on_disk
        type: u2
      - id: entries_total
        type: u2
      - id: central_directory_size
        type: u4
      - id: central_directory_offset
        type: u4
      - id: comment_length
        type: u2
      - id: comment
        type: str
        size: comment_length
        encoding: UTF-8
  data_descriptor:
    seq:
      - id: crc32
        type: u4
      - id: compressed_size
        type: u4
      - id: uncompressed_size
        type: u4
enums:
  record_type:
    0x0201: central_directory_entry
    0x0403: local_file
    0x0605: end_of_central_directory
    0x0807: data_descriptor
  compression:
    0: stored
    8: deflated
    9: deflate64
    12: bzip2
    14: lzma
    93: zstandard
    95: xz

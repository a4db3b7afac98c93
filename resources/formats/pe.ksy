# The Portable Executable and COFF format of Windows programs, libraries
# and objects, as Microsoft's PE format documentation describes it: the
# MS-DOS stub header, the PE signature, the COFF file header, the optional
# header (PE32 or PE32+) with its data directories, and the section table.
meta:
  id: pe
  title: Portable Executable
  file-extension: [exe, dll, sys, efi, ocx, scr]
  endian: le
seq:
  - id: dos_header
    type: dos_header
instances:
  pe:
    pos: dos_header.pe_offset
    type: pe_header
types:
  dos_header:
    seq:
      - id: magic
        contents: "MZ"
      - id: bytes_in_last_page
        type: u2
      - id: pages
        type: u2
      - id: relocations
        type: u2
      - id: header_paragraphs
        type: u2
      - id: minimum_allocation
        type: u2
      - id: maximum_allocation
        type: u2
      - id: initial_ss
        type: u2
      - id: initial_sp
        type: u2
      - id: checksum
        type: u2
      - id: initial_ip
        type: u2
      - id: initial_cs
        type: u2
      - id: relocation_table_offset
        type: u2
      - id: overlay_number
        type: u2
      - id: reserved
        size: 8
      - id: oem_id
        type: u2
      - id: oem_info
        type: u2
      - id: reserved_2
        size: 20
      - id: pe_offset
        type: u4
        doc: e_lfanew, where the PE signature is
  pe_header:
    seq:
      - id: signature
        contents: ["PE", 0, 0]
      - id: coff
        type: coff_header
      - id: optional_header
        size: coff.optional_header_size
        type: optional_header
        if: coff.optional_header_size != 0
      - id: sections
        type: section
        repeat: expr
        repeat-expr: coff.section_count
  coff_header:
    seq:
      - id: machine
        type: u2
        enum: machine
      - id: section_count
        type: u2
      - id: time_date_stamp
        type: u4
      - id: symbol_table_offset
        type: u4
      - id: symbol_count
        type: u4
      - id: optional_header_size
        type: u2
      - id: characteristics
        type: u2
  optional_header:
    seq:
      - id: magic
        type: u2
        enum: optional_magic
      - id: linker_major
        type: u1
      - id: linker_minor
        type: u1
      - id: code_size
        type: u4
      - id: initialized_data_size
        type: u4
      - id: uninitialized_data_size
        type: u4
      - id: entry_point
        type: u4
      - id: code_base
        type: u4
      - id: data_base
        type: u4
        if: magic == optional_magic::pe32
      - id: image_base
        type: &word
          switch-on: magic
          cases:
            optional_magic::pe32_plus: u8
            _: u4
      - id: section_alignment
        type: u4
      - id: file_alignment
        type: u4
      - id: os_major
        type: u2
      - id: os_minor
        type: u2
      - id: image_major
        type: u2
      - id: image_minor
        type: u2
      - id: subsystem_major
        type: u2
      - id: subsystem_minor
        type: u2
      - id: win32_version
        type: u4
      - id: image_size
        type: u4
      - id: headers_size
        type: u4
      - id: checksum
        type: u4
      - id: subsystem
        type: u2
        enum: subsystem
      - id: dll_characteristics
        type: u2
      - id: stack_reserve
        type: *word
      - id: stack_commit
        type: *word
      - id: heap_reserve
        type: *word
      - id: heap_commit
        type: *word
      - id: loader_flags
        type: u4
      - id: data_directory_count
        type: u4
      - id: data_directories
        type: data_directory
        repeat: expr
        repeat-expr: data_directory_count
  data_directory:
    seq:
      - id: virtual_address
        type: u4
      - id: size
        type: u4
  section:
    seq:
      - id: name
        type: str
        size: 8
        pad-right: 0
        encoding: UTF-8
      - id: virtual_size
        type: u4
      - id: virtual_address
        type: u4
      - id: raw_data_size
        type: u4
      - id: raw_data_offset
        type: u4
      - id: relocations_offset
        type: u4
      - id: line_numbers_offset
        type: u4
      - id: relocation_count
        type: u2
      - id: line_number_count
        type: u2
      - id: characteristics
        type: u4
enums:
  machine:
    0x0: unknown
    0x14c: i386
    0x1c0: arm
    0x1c4: arm_thumb2
    0x200: ia64
    0x5064: riscv64
    0x8664: amd64
    0xaa64: arm64
  optional_magic:
    0x10b: pe32
    0x20b: pe32_plus
    0x107: rom
  subsystem:
    0: unknown
    1: native
    2: windows_gui
    3: windows_console
    7: posix_console
    9: windows_ce_gui
    10: efi_application
    11: efi_boot_service_driver
    12: efi_runtime_driver
    13: efi_rom
    14: xbox
    16: windows_boot_application

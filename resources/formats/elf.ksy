# The Executable and Linkable Format of Unix object files, executables,
# shared libraries and core dumps, as the System V ABI and its processor
# supplements describe it: the identification bytes, the file header, the
# program headers, the section headers with their names, and the symbols
# of the symbol tables with theirs.
meta:
  id: elf
  title: Executable and Linkable Format
  file-extension: [elf, so, o, ko]
seq:
  - id: magic
    contents: [0x7f, "ELF"]
  - id: bits
    type: u1
    enum: file_class
    doc: EI_CLASS, whether addresses and offsets take 32 or 64 bits
  - id: endian
    type: u1
    enum: data_encoding
    doc: EI_DATA, the byte order of every number after the identification
  - id: ident_version
    type: u1
  - id: abi
    type: u1
    enum: os_abi
  - id: abi_version
    type: u1
  - id: ident_padding
    size: 7
  - id: header
    type: file_header
types:
  file_header:
    meta:
      endian:
        switch-on: _root.endian
        cases:
          data_encoding::le: le
          data_encoding::be: be
    seq:
      - id: object_type
        type: u2
        enum: object_type
      - id: machine
        type: u2
        enum: machine
      - id: version
        type: u4
      - id: entry_point
        type: &word
          switch-on: _root.bits
          cases:
            file_class::b32: u4
            file_class::b64: u8
      - id: program_header_offset
        type: *word
      - id: section_header_offset
        type: *word
      - id: flags
        type: u4
      - id: header_size
        type: u2
      - id: program_header_entry_size
        type: u2
      - id: program_header_count
        type: u2
      - id: section_header_entry_size
        type: u2
      - id: section_header_count
        type: u2
      - id: section_names_index
        type: u2
        doc: e_shstrndx, the section holding the sections' names
    instances:
      program_headers:
        pos: program_header_offset
        size: program_header_entry_size
        type: program_header
        repeat: expr
        repeat-expr: program_header_count
        if: program_header_count > 0
      section_headers:
        pos: section_header_offset
        size: section_header_entry_size
        type: section_header
        repeat: expr
        repeat-expr: section_header_count
        if: section_header_count > 0
  program_header:
    seq:
      - id: segment_type
        type: u4
        enum: segment_type
      - id: flags_64
        type: u4
        if: _root.bits == file_class::b64
      - id: offset
        type: *word
      - id: virtual_address
        type: *word
      - id: physical_address
        type: *word
      - id: file_size
        type: *word
      - id: memory_size
        type: *word
      - id: flags_32
        type: u4
        if: _root.bits == file_class::b32
      - id: align
        type: *word
    instances:
      interpreter:
        io: _root._io
        pos: offset
        size: file_size
        type: strz
        encoding: ASCII
        if: segment_type == segment_type::interp
  section_header:
    seq:
      - id: name_offset
        type: u4
      - id: section_type
        type: u4
        enum: section_type
      - id: flags
        type: *word
      - id: address
        type: *word
      - id: offset
        type: *word
      - id: section_size
        type: *word
      - id: link
        type: u4
      - id: info
        type: u4
      - id: align
        type: *word
      - id: entry_size
        type: *word
    instances:
      name:
        io: _root.header.section_headers[_root.header.section_names_index].body._io
        pos: name_offset
        type: strz
        encoding: ASCII
        if: _root.header.section_names_index != 0
      body:
        io: _root._io
        pos: offset
        size: section_size
        if: section_type != section_type::nobits and section_type != section_type::null_type
        type:
          switch-on: section_type
          cases:
            section_type::strtab: string_table
            section_type::symtab: symbol_table
            section_type::dynsym: symbol_table
            _: raw
      linked_section:
        value: _root.header.section_headers[link]
        if: link != 0 and link < _root.header.section_header_count
  raw:
    doc: Section bytes this definition does not take apart
    seq:
      - id: data
        size-eos: true
  string_table:
    seq:
      - id: strings
        type: strz
        encoding: ASCII
        repeat: eos
  symbol_table:
    seq:
      - id: symbols
        type: symbol
        size: _parent.entry_size
        repeat: eos
  symbol:
    seq:
      - id: name_offset
        type: u4
      - id: value_32
        type: u4
        if: _root.bits == file_class::b32
      - id: size_32
        type: u4
        if: _root.bits == file_class::b32
      - id: info
        type: u1
      - id: other
        type: u1
      - id: section_index
        type: u2
      - id: value_64
        type: u8
        if: _root.bits == file_class::b64
      - id: size_64
        type: u8
        if: _root.bits == file_class::b64
    instances:
      name:
        io: _parent._parent.linked_section.body._io
        pos: name_offset
        type: strz
        encoding: ASCII
        if: name_offset != 0
      binding:
        value: info >> 4
        enum: symbol_binding
      symbol_type:
        value: info & 0xf
        enum: symbol_type
      visibility:
        value: other & 3
        enum: symbol_visibility
enums:
  file_class:
    1: b32
    2: b64
  data_encoding:
    1: le
    2: be
  os_abi:
    0: system_v
    1: hp_ux
    2: netbsd
    3: gnu
    6: solaris
    7: aix
    8: irix
    9: freebsd
    10: tru64
    12: openbsd
    97: arm
    255: standalone
  object_type:
    0: none
    1: relocatable
    2: executable
    3: shared
    4: core
  machine:
    0: none
    2: sparc
    3: x86
    8: mips
    20: powerpc
    21: powerpc64
    22: s390
    40: arm
    42: superh
    43: sparc_v9
    50: ia_64
    62: x86_64
    183: aarch64
    243: riscv
    247: bpf
    258: loongarch
  segment_type:
    0: null_type
    1: load
    2: dynamic
    3: interp
    4: note
    5: shlib
    6: program_header_table
    7: tls
    0x6474e550: gnu_eh_frame
    0x6474e551: gnu_stack
    0x6474e552: gnu_relro
    0x6474e553: gnu_property
  section_type:
    0: null_type
    1: progbits
    2: symtab
    3: strtab
    4: rela
    5: hash
    6: dynamic
    7: note
    8: nobits
    9: rel
    10: shlib
    11: dynsym
    14: init_array
    15: fini_array
    16: preinit_array
    17: group
    18: symtab_shndx
    0x6ffffff5: gnu_attributes
    0x6ffffff6: gnu_hash
    0x6ffffffd: gnu_verdef
    0x6ffffffe: gnu_verneed
    0x6fffffff: gnu_versym
  symbol_binding:
    0: local
    1: global
    2: weak
    10: gnu_unique
  symbol_type:
    0: no_type
    1: object
    2: func
    3: section
    4: file
    5: common
    6: tls
    10: gnu_ifunc
  symbol_visibility:
    0: default
    1: internal
    2: hidden
    3: protected

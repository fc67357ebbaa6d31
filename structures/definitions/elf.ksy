# ELF executable or library: identification, header, program and section headers (32 and 64 bit,
# either byte order). Written for ZQ HEXEditor.
meta:
  id: elf
  title: ELF-Programm
  file-extension: [so, o, elf]
  encoding: ASCII
seq:
  - id: magic
    contents: [0x7f, E, L, F]
  - id: bits
    type: u1
    enum: bits
  - id: byte_order
    type: u1
    enum: byte_order
  - id: ident_version
    type: u1
  - id: abi
    type: u1
    enum: abi
  - id: abi_version
    type: u1
  - id: padding
    size: 7
  - id: header
    type: header
types:
  header:
    meta:
      endian:
        switch-on: _root.byte_order
        cases:
          byte_order::little: le
          byte_order::big: be
    seq:
      - id: kind
        type: u2
        enum: object_kind
      - id: machine
        type: u2
        enum: machine
      - id: version
        type: u4
      - id: entry_point
        type: address
      - id: program_header_offset
        type: address
      - id: section_header_offset
        type: address
      - id: flags
        type: u4
      - id: header_size
        type: u2
      - id: program_header_size
        type: u2
      - id: program_header_count
        type: u2
      - id: section_header_size
        type: u2
      - id: section_header_count
        type: u2
      - id: section_names_index
        type: u2
    instances:
      program_headers:
        pos: program_header_offset.value
        type: program_header
        repeat: expr
        repeat-expr: program_header_count
        if: program_header_count > 0
      section_headers:
        pos: section_header_offset.value
        type: section_header
        repeat: expr
        repeat-expr: section_header_count
        if: section_header_count > 0
      section_names_offset:
        value: section_headers[section_names_index].offset.value
        if: section_header_count > section_names_index
  address:
    seq:
      - id: narrow
        type: u4
        if: _root.bits == bits::b32
      - id: wide
        type: u8
        if: _root.bits == bits::b64
    instances:
      value:
        value: '_root.bits == bits::b64 ? wide : narrow'
  program_header:
    seq:
      - id: kind
        type: u4
        enum: segment_kind
      - id: flags64
        type: u4
        if: _root.bits == bits::b64
      - id: offset
        type: address
      - id: virtual_address
        type: address
      - id: physical_address
        type: address
      - id: file_size
        type: address
      - id: memory_size
        type: address
      - id: flags32
        type: u4
        if: _root.bits == bits::b32
      - id: alignment
        type: address
  section_header:
    seq:
      - id: name_offset
        type: u4
      - id: kind
        type: u4
        enum: section_kind
      - id: flags
        type: address
      - id: address
        type: address
      - id: offset
        type: address
      - id: size
        type: address
      - id: link
        type: u4
      - id: info
        type: u4
      - id: alignment
        type: address
      - id: entry_size
        type: address
    instances:
      name:
        pos: _parent.section_names_offset + name_offset
        type: strz
        if: _parent.section_header_count > _parent.section_names_index
enums:
  bits:
    1: b32
    2: b64
  byte_order:
    1: little
    2: big
  abi:
    0: system_v
    3: linux
    6: solaris
    9: freebsd
    12: openbsd
  object_kind:
    0: none
    1: relocatable
    2: executable
    3: shared
    4: core
  machine:
    0x03: x86
    0x08: mips
    0x14: powerpc
    0x15: powerpc64
    0x16: s390
    0x28: arm
    0x32: ia64
    0x3e: x86_64
    0xb7: aarch64
    0xf3: riscv
  segment_kind:
    0: unused
    1: load
    2: dynamic
    3: interp
    4: note
    5: shlib
    6: program_header
    7: tls
    0x6474e550: gnu_eh_frame
    0x6474e551: gnu_stack
    0x6474e552: gnu_relro
    0x6474e553: gnu_property
  section_kind:
    0: unused
    1: progbits
    2: symtab
    3: strtab
    4: rela
    5: hash
    6: dynamic
    7: note
    8: nobits
    9: rel
    11: dynsym
    14: init_array
    15: fini_array
    16: preinit_array
    17: group
    18: symtab_shndx
    0x6ffffff6: gnu_hash
    0x6ffffffd: gnu_verdef
    0x6ffffffe: gnu_verneed
    0x6fffffff: gnu_versym

# ZIP archive (also jar, odt, docx, epub, apk): the sections in file order, and the central
# directory found through the end record (an archive without a comment). Written for ZQ HEXEditor.
meta:
  id: zip
  title: ZIP-Archiv
  file-extension: [zip, jar, apk, odt, ods, odp, docx, xlsx, pptx, epub]
  endian: le
  encoding: UTF-8
seq:
  - id: sections
    type: section
    repeat: eos
instances:
  end_of_central_directory:
    pos: _io.size - 22
    type: section
    if: _io.size >= 22
  central_directory:
    pos: end_of_central_directory.body.directory_offset
    size: end_of_central_directory.body.directory_size
    type: central_directory
    if: _io.size >= 22
types:
  central_directory:
    seq:
      - id: entries
        type: section
        repeat: eos
  section:
    seq:
      - id: signature
        contents: PK
      - id: kind
        type: u2
        enum: section_kind
      - id: body
        type:
          switch-on: kind
          cases:
            section_kind::local_file: local_file
            section_kind::central_entry: central_entry
            section_kind::end_of_directory: end_of_directory
            section_kind::data_descriptor: data_descriptor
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
      - id: extra
        size: extra_length
      - id: data
        size: compressed_size
  central_entry:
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
      - id: disk_start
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
      - id: extra
        size: extra_length
      - id: comment
        type: str
        size: comment_length
  end_of_directory:
    seq:
      - id: disk
        type: u2
      - id: directory_disk
        type: u2
      - id: entries_on_disk
        type: u2
      - id: entries
        type: u2
      - id: directory_size
        type: u4
      - id: directory_offset
        type: u4
      - id: comment_length
        type: u2
      - id: comment
        type: str
        size: comment_length
  data_descriptor:
    seq:
      - id: crc32
        type: u4
      - id: compressed_size
        type: u4
      - id: uncompressed_size
        type: u4
enums:
  section_kind:
    0x0201: central_entry
    0x0403: local_file
    0x0605: end_of_directory
    0x0807: data_descriptor
  compression:
    0: stored
    8: deflated
    9: deflate64
    12: bzip2
    14: lzma
    93: zstd
    95: xz

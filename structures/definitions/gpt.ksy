# GUID partition table of a disk image with 512-byte sectors: the protective MBR, the header in
# sector 1 and the partition entries. Written for ZQ HEXEditor.
meta:
  id: gpt
  title: GUID-Partitionstabelle (GPT)
  file-extension: [img]
  endian: le
seq:
  - id: protective_mbr
    size: 512
  - id: header
    type: header
instances:
  entries:
    pos: header.entries_lba * 512
    size: header.entry_size
    type: entry
    repeat: expr
    repeat-expr: header.entry_count
types:
  header:
    seq:
      - id: signature
        contents: EFI PART
      - id: revision
        type: u4
      - id: header_size
        type: u4
      - id: header_crc32
        type: u4
      - id: reserved
        type: u4
      - id: current_lba
        type: u8
      - id: backup_lba
        type: u8
      - id: first_usable_lba
        type: u8
      - id: last_usable_lba
        type: u8
      - id: disk_guid
        size: 16
      - id: entries_lba
        type: u8
      - id: entry_count
        type: u4
      - id: entry_size
        type: u4
      - id: entries_crc32
        type: u4
  entry:
    seq:
      - id: type_guid
        size: 16
      - id: partition_guid
        size: 16
      - id: first_lba
        type: u8
      - id: last_lba
        type: u8
      - id: attributes
        type: u8
      - id: name
        type: str
        size: 72
        encoding: UTF-16LE
    instances:
      used:
        value: first_lba != 0 or last_lba != 0

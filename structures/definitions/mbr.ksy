# DOS partition table in the master boot record of a disk image. Written for ZQ HEXEditor.
meta:
  id: mbr
  title: DOS-Partitionstabelle (MBR)
  file-extension: [img, mbr]
  endian: le
seq:
  - id: boot_code
    size: 440
  - id: disk_signature
    type: u4
  - id: reserved
    size: 2
  - id: partitions
    type: partition
    repeat: expr
    repeat-expr: 4
  - id: boot_signature
    contents: [0x55, 0xaa]
types:
  partition:
    seq:
      - id: status
        type: u1
      - id: first_chs
        size: 3
      - id: kind
        type: u1
        enum: partition_kind
      - id: last_chs
        size: 3
      - id: first_lba
        type: u4
      - id: sectors
        type: u4
    instances:
      bootable:
        value: status == 0x80
enums:
  partition_kind:
    0x00: empty
    0x01: fat12
    0x05: extended
    0x06: fat16
    0x07: ntfs_exfat
    0x0b: fat32_chs
    0x0c: fat32_lba
    0x0e: fat16_lba
    0x0f: extended_lba
    0x82: linux_swap
    0x83: linux
    0x8e: linux_lvm
    0xa5: freebsd
    0xee: gpt_protective
    0xef: efi_system
    0xfd: linux_raid

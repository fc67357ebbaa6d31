# GIF image: header, logical screen, colour tables and the blocks up to the trailer. Written for ZQ HEXEditor.
meta:
  id: gif
  title: GIF-Bild
  file-extension: gif
  endian: le
  encoding: ASCII
seq:
  - id: signature
    contents: GIF
  - id: version
    type: str
    size: 3
  - id: screen
    type: screen
  - id: global_colours
    type: rgb
    repeat: expr
    repeat-expr: 2 << screen.colour_table_size
    if: screen.has_colour_table
  - id: blocks
    type: block
    repeat: until
    repeat-until: _.kind == block_kind::trailer or _io.eof
types:
  screen:
    seq:
      - id: width
        type: u2
      - id: height
        type: u2
      - id: has_colour_table
        type: b1
      - id: colour_resolution
        type: b3
      - id: sorted
        type: b1
      - id: colour_table_size
        type: b3
      - id: background_index
        type: u1
      - id: aspect_ratio
        type: u1
  rgb:
    seq:
      - id: red
        type: u1
      - id: green
        type: u1
      - id: blue
        type: u1
  block:
    seq:
      - id: kind
        type: u1
        enum: block_kind
      - id: body
        type:
          switch-on: kind
          cases:
            block_kind::extension: extension
            block_kind::image: image
        if: kind != block_kind::trailer
  extension:
    seq:
      - id: label
        type: u1
        enum: extension_label
      - id: data
        type: sub_block
        repeat: until
        repeat-until: _.length == 0
  image:
    seq:
      - id: left
        type: u2
      - id: top
        type: u2
      - id: width
        type: u2
      - id: height
        type: u2
      - id: has_colour_table
        type: b1
      - id: interlaced
        type: b1
      - id: sorted
        type: b1
      - id: reserved
        type: b2
      - id: colour_table_size
        type: b3
      - id: local_colours
        type: rgb
        repeat: expr
        repeat-expr: 2 << colour_table_size
        if: has_colour_table
      - id: lzw_minimum_code_size
        type: u1
      - id: data
        type: sub_block
        repeat: until
        repeat-until: _.length == 0
  sub_block:
    seq:
      - id: length
        type: u1
      - id: bytes
        size: length
enums:
  block_kind:
    0x21: extension
    0x2c: image
    0x3b: trailer
  extension_label:
    0x01: plain_text
    0xf9: graphic_control
    0xfe: comment
    0xff: application

# Windows bitmap: file header, information header, palette and pixel data. Written for ZQ HEXEditor.
meta:
  id: bmp
  title: BMP-Bild
  file-extension: [bmp, dib]
  endian: le
seq:
  - id: signature
    contents: BM
  - id: file_size
    type: u4
  - id: reserved1
    type: u2
  - id: reserved2
    type: u2
  - id: pixel_offset
    type: u4
  - id: header_size
    type: u4
  - id: header
    size: header_size - 4
    type:
      switch-on: header_size
      cases:
        12: core_header
        _: info_header
  - id: palette
    type: colour
    repeat: expr
    repeat-expr: 'header_size >= 40 ? (header.colours_used != 0 ? header.colours_used : (header.bits_per_pixel <= 8 ? 1 << header.bits_per_pixel : 0)) : 0'
instances:
  pixels:
    pos: pixel_offset
    size: _io.size - pixel_offset
types:
  core_header:
    seq:
      - id: width
        type: u2
      - id: height
        type: u2
      - id: planes
        type: u2
      - id: bits_per_pixel
        type: u2
  info_header:
    seq:
      - id: width
        type: s4
      - id: height
        type: s4
      - id: planes
        type: u2
      - id: bits_per_pixel
        type: u2
      - id: compression
        type: u4
        enum: compression
      - id: image_size
        type: u4
      - id: x_pixels_per_metre
        type: s4
      - id: y_pixels_per_metre
        type: s4
      - id: colours_used
        type: u4
      - id: colours_important
        type: u4
      - id: more
        size-eos: true
  colour:
    seq:
      - id: blue
        type: u1
      - id: green
        type: u1
      - id: red
        type: u1
      - id: reserved
        type: u1
enums:
  compression:
    0: rgb
    1: rle8
    2: rle4
    3: bitfields
    4: jpeg
    5: png
    6: alpha_bitfields

# PNG image: the signature, then chunks up to IEND. Written for ZQ HEXEditor.
meta:
  id: png
  title: PNG-Bild
  file-extension: png
  endian: be
  encoding: ISO-8859-1
seq:
  - id: signature
    contents: [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]
  - id: chunks
    type: chunk
    repeat: until
    repeat-until: _.kind == "IEND" or _io.eof
types:
  chunk:
    seq:
      - id: length
        type: u4
      - id: kind
        type: str
        size: 4
        encoding: ASCII
      - id: data
        size: length
        type:
          switch-on: kind
          cases:
            '"IHDR"': header
            '"pHYs"': physical_size
            '"gAMA"': gamma
            '"tIME"': modified
            '"tEXt"': text
      - id: crc
        type: u4
  header:
    seq:
      - id: width
        type: u4
      - id: height
        type: u4
      - id: bit_depth
        type: u1
      - id: colour_type
        type: u1
        enum: colour_type
      - id: compression
        type: u1
      - id: filter
        type: u1
      - id: interlace
        type: u1
  physical_size:
    seq:
      - id: pixels_per_unit_x
        type: u4
      - id: pixels_per_unit_y
        type: u4
      - id: unit
        type: u1
  gamma:
    seq:
      - id: gamma_times_100000
        type: u4
  modified:
    seq:
      - id: year
        type: u2
      - id: month
        type: u1
      - id: day
        type: u1
      - id: hour
        type: u1
      - id: minute
        type: u1
      - id: second
        type: u1
  text:
    seq:
      - id: keyword
        type: strz
      - id: value
        type: str
        size-eos: true
enums:
  colour_type:
    0: greyscale
    2: truecolour
    3: indexed
    4: greyscale_alpha
    6: truecolour_alpha

# WAVE audio in a RIFF container: the chunks with the format chunk read out. Written for ZQ HEXEditor.
meta:
  id: wav
  title: WAV-Audio
  file-extension: wav
  endian: le
  encoding: ASCII
seq:
  - id: riff
    contents: RIFF
  - id: riff_size
    type: u4
  - id: wave
    contents: WAVE
  - id: chunks
    type: chunk
    repeat: eos
types:
  chunk:
    seq:
      - id: id
        type: str
        size: 4
      - id: length
        type: u4
      - id: data
        size: length
        type:
          switch-on: id
          cases:
            '"fmt "': format
      - id: padding
        size: 1
        if: length % 2 == 1 and not _io.eof
  format:
    seq:
      - id: audio_format
        type: u2
        enum: audio_format
      - id: channels
        type: u2
      - id: sample_rate
        type: u4
      - id: byte_rate
        type: u4
      - id: block_align
        type: u2
      - id: bits_per_sample
        type: u2
      - id: extension
        size-eos: true
enums:
  audio_format:
    1: pcm
    3: ieee_float
    6: a_law
    7: mu_law
    0xfffe: extensible

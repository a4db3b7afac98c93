# Portable Network Graphics, as the PNG standard (ISO/IEC 15948, W3C)
# describes it: the signature, then chunks of a length, a type, the data
# and a CRC, up to IEND. The critical chunks and the common ancillary ones
# are taken apart; other chunks keep their data as bytes.
meta:
  id: png
  title: Portable Network Graphics
  file-extension: png
  endian: be
seq:
  - id: signature
    contents: [0x89, "PNG", 0x0d, 0x0a, 0x1a, 0x0a]
  - id: chunks
    type: chunk
    repeat: until
    repeat-until: _.chunk_type == "IEND" or _io.eof
types:
  chunk:
    seq:
      - id: length
        type: u4
      - id: chunk_type
        type: str
        size: 4
        encoding: ASCII
      - id: body
        size: length
        type:
          switch-on: chunk_type
          cases:
            '"IHDR"': header
            '"PLTE"': palette
            '"tEXt"': text
            '"gAMA"': gamma
            '"pHYs"': physical_size
            '"tIME"': modified
      - id: crc
        type: u4
        doc: CRC-32 of the chunk's type and data
  header:
    seq:
      - id: width
        type: u4
      - id: height
        type: u4
      - id: bit_depth
        type: u1
      - id: color_type
        type: u1
        enum: color_type
      - id: compression_method
        type: u1
      - id: filter_method
        type: u1
      - id: interlace_method
        type: u1
        enum: interlace
  palette:
    seq:
      - id: entries
        type: rgb
        repeat: eos
  rgb:
    seq:
      - id: red
        type: u1
      - id: green
        type: u1
      - id: blue
        type: u1
  text:
    seq:
      - id: keyword
        type: strz
        encoding: ISO-8859-1
      - id: text
        type: str
        size-eos: true
        encoding: ISO-8859-1
  gamma:
    seq:
      - id: gamma_times_100000
        type: u4
  physical_size:
    seq:
      - id: pixels_per_unit_x
        type: u4
      - id: pixels_per_unit_y
        type: u4
      - id: unit
        type: u1
        enum: unit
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
enums:
  color_type:
    0: greyscale
    2: truecolor
    3: indexed
    4: greyscale_alpha
    6: truecolor_alpha
  interlace:
    0: none
    1: adam7
  unit:
    0: unknown
    1: meter

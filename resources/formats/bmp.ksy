# The Windows and OS/2 bitmap: the file header, the device-independent
# bitmap header (the 12-byte OS/2 core header or the 40-byte and longer
# Windows info headers), the colour table and the pixels.
meta:
  id: bmp
  title: Windows bitmap
  file-extension: [bmp, dib]
  endian: le
seq:
  - id: magic
    contents: "BM"
  - id: file_size
    type: u4
  - id: reserved_1
    type: u2
  - id: reserved_2
    type: u2
  - id: pixels_offset
    type: u4
    doc: Where the pixels start, from the start of the file
  - id: header_size
    type: u4
  - id: header
    size: header_size - 4
    type:
      switch-on: header_size
      cases:
        12: core_header
        _: info_header
  - id: color_table
    size: pixels_offset - _io.pos
    if: pixels_offset > _io.pos
instances:
  pixels:
    pos: pixels_offset
    size-eos: true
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
        doc: Negative for rows stored top to bottom
      - id: planes
        type: u2
      - id: bits_per_pixel
        type: u2
      - id: compression
        type: u4
        enum: compression
      - id: image_size
        type: u4
      - id: x_pixels_per_meter
        type: s4
      - id: y_pixels_per_meter
        type: s4
      - id: colors_used
        type: u4
      - id: colors_important
        type: u4
      - id: masks
        type: bit_masks
        if: _io.size >= 48 and (compression == compression::bitfields or compression == compression::alpha_bitfields)
      - id: rest
        size-eos: true
  bit_masks:
    seq:
      - id: red_mask
        type: u4
      - id: green_mask
        type: u4
      - id: blue_mask
        type: u4
enums:
  compression:
    0: rgb
    1: rle8
    2: rle4
    3: bitfields
    4: jpeg
    5: png
    6: alpha_bitfields

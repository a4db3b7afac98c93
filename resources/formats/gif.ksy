# The Graphics Interchange Format, as its 87a and 89a standards
# describe it: the header, the logical screen descriptor and its global
# colour table, then images and extensions as blocks, each holding data
# sub-blocks, up to the trailer.
meta:
  id: gif
  title: Graphics Interchange Format
  file-extension: gif
  endian: le
seq:
  - id: magic
    contents: "GIF"
  - id: version
    type: str
    size: 3
    encoding: ASCII
  - id: screen
    type: logical_screen
  - id: global_color_table
    size: 3 * (2 << (screen.flags & 7))
    type: color_table
    if: (screen.flags & 0x80) != 0
  - id: blocks
    type: block
    repeat: until
    repeat-until: _.block_type == block_type::trailer or _io.eof
types:
  logical_screen:
    seq:
      - id: width
        type: u2
      - id: height
        type: u2
      - id: flags
        type: u1
        doc: Global colour table present (0x80), colour resolution, sorted, table size
      - id: background_color_index
        type: u1
      - id: pixel_aspect_ratio
        type: u1
  color_table:
    seq:
      - id: entries
        type: color
        repeat: eos
  color:
    seq:
      - id: red
        type: u1
      - id: green
        type: u1
      - id: blue
        type: u1
  block:
    seq:
      - id: block_type
        type: u1
        enum: block_type
      - id: body
        if: block_type != block_type::trailer
        type:
          switch-on: block_type
          cases:
            block_type::image: image
            block_type::extension: extension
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
      - id: flags
        type: u1
        doc: Local colour table present (0x80), interlaced (0x40), sorted, table size
      - id: local_color_table
        size: 3 * (2 << (flags & 7))
        type: color_table
        if: (flags & 0x80) != 0
      - id: lzw_minimum_code_size
        type: u1
      - id: data
        type: sub_blocks
  extension:
    seq:
      - id: label
        type: u1
        enum: extension_label
      - id: data
        type: sub_blocks
  sub_blocks:
    seq:
      - id: blocks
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
  block_type:
    0x21: extension
    0x2c: image
    0x3b: trailer
  extension_label:
    0x01: plain_text
    0xf9: graphic_control
    0xfe: comment
    0xff: application

# The WAVE audio file: a RIFF form of type "WAVE" whose chunks include the
# format ("fmt ") and the samples ("data"), as Microsoft's multimedia
# documentation describes them; a chunk of odd size is followed by a pad byte.
meta:
  id: wav
  title: WAVE audio
  file-extension: wav
  endian: le
seq:
  - id: magic
    contents: "RIFF"
  - id: file_size
    type: u4
  - id: form_type
    contents: "WAVE"
  - id: chunks
    type: chunk
    repeat: eos
types:
  chunk:
    seq:
      - id: chunk_id
        type: str
        size: 4
        encoding: ASCII
      - id: chunk_size
        type: u4
      - id: body
        size: chunk_size
        type:
          switch-on: chunk_id
          cases:
            '"fmt "': format
      - id: pad
        size: chunk_size % 2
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
    instances:
      bytes_per_sample:
        value: (bits_per_sample + 7) / 8
enums:
  audio_format:
    0x0001: pcm
    0x0003: ieee_float
    0x0006: a_law
    0x0007: mu_law
    0xfffe: extensible

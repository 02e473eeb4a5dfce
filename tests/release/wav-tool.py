"""The release tests' audio files.

  wav-tool.py sine FILE       writes 1 s of a 440 Hz sine at 48 kHz (mono, 16-bit)
  wav-tool.py measure FILE    prints the RMS level (full scale 1) and the frequency of a WAV
                              file's first channel, past its first quarter (any fade-in); 16, 24
                              or 32-bit integer. The frequency comes from the median period
                              between rising zero crossings, so a recording that lost a block on
                              a busy machine still reads at its pitch.
"""
import math
import struct
import sys
import wave


def write_sine(path):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(48000)
        out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / 48000)))
                                 for i in range(48000)))


def measure(path):
    with wave.open(path) as file:
        channels, width, rate, count = file.getnchannels(), file.getsampwidth(), file.getframerate(), file.getnframes()
        data = file.readframes(count)
    step = channels * width
    values = [int.from_bytes(data[i:i + width], "little", signed=True) / float(1 << (8 * width - 1))
              for i in range(0, len(data), step)]
    values = values[len(values) // 4:] or [0.0]
    rms = math.sqrt(sum(v * v for v in values) / len(values))
    crossings = [i + a / (a - b) for i, (a, b) in enumerate(zip(values, values[1:])) if a < 0 <= b]
    periods = sorted(later - earlier for earlier, later in zip(crossings, crossings[1:]))
    frequency = rate / periods[len(periods) // 2] if periods else 0.0
    print(f"{rms:.4f} {frequency:.1f}")


if __name__ == "__main__":
    {"sine": write_sine, "measure": measure}[sys.argv[1]](sys.argv[2])

#!/usr/bin/env python3
"""Checks the processor test at the entry of each DOS program, which must
work on a machine that cannot run the rest of the program.

The code from the header's CS:IP up to the symbol dosProcessorChecked (read
from the link map) is decoded with objdump as 8086 code. It must consist of
8086 instructions only: no operand or address size prefix, no FS or GS, no
two-byte (0F) opcode and none of the opcodes the 80186 or later added. It
is then followed instruction by instruction on a model of each processor's
FLAGS register: an 8086 and a 286 must write the refusal with DOS function
09h and end with exit code 1 (function 4Ch) before they reach anything else;
a 386 must reach dosProcessorChecked with the stack and the flags as DOS
left them."""

import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile

MESSAGE = b"This program needs an 80386 or later processor.\r\n"

# Prefixes and opcodes that an 8086 does not have (or runs as something
# else): 0F two-byte opcodes, 60-6F (pusha, popa, bound, push imm, imul imm,
# ins, outs, and the FS/GS/size prefixes), C0/C1 shifts by an immediate,
# C8/C9 enter and leave.
NOT_8086 = {0x0F, 0xC0, 0xC1, 0xC8, 0xC9} | set(range(0x60, 0x70))
LEGACY_PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}
WIDE_REGISTER = re.compile(r"\b(e[abcd]x|e[sd]i|e[bs]p|[fg]s|cr\d|dr\d)\b")

REGISTERS16 = ["ax", "bx", "cx", "dx", "si", "di", "bp", "cs", "ds", "es", "ss"]
HALVES = {"al": ("ax", 0), "ah": ("ax", 8), "bl": ("bx", 0), "bh": ("bx", 8),
          "cl": ("cx", 0), "ch": ("cx", 8), "dl": ("dx", 0), "dh": ("dx", 8)}
ZERO_FLAG = 0x40


def entry_and_image(path):
    with open(path, "rb") as f:
        data = f.read()
    header_paragraphs, = struct.unpack_from("<H", data, 8)
    ip, cs = struct.unpack_from("<2H", data, 20)
    return cs * 16 + ip, data[header_paragraphs * 16:]


def symbol_address(map_path, name):
    with open(map_path) as f:
        match = re.search(r"^\s+0x([0-9a-f]+)\s+%s$" % re.escape(name), f.read(), re.M)
    if not match:
        raise SystemExit("no %s in %s" % (name, map_path))
    return int(match.group(1), 16)


def decode(objdump, image, start, stop):
    """(address, bytes, text) of each instruction from start to stop."""
    with tempfile.NamedTemporaryFile(suffix=".bin") as f:
        f.write(image)
        f.flush()
        output = subprocess.run(
            [objdump, "-b", "binary", "-m", "i8086", "-M", "intel", "-D", "--insn-width=16",
             "--start-address=%d" % start, "--stop-address=%d" % stop, f.name],
            check=True, capture_output=True, text=True).stdout
    instructions = []
    for line in output.splitlines():
        match = re.match(r"^\s*([0-9a-f]+):\t([0-9a-f ]+)\t(.*)$", line)
        if match:
            instructions.append((int(match.group(1), 16), bytes.fromhex(match.group(2)),
                                 " ".join(match.group(3).split())))
    return instructions


def encoding_problems(instructions, start, stop):
    problems = []
    expected = start
    for address, code, text in instructions:
        if address != expected:
            problems.append("%04X: decoding does not continue at %04X" % (address, expected))
        expected = address + len(code)
        opcode = next((b for b in code if b not in LEGACY_PREFIXES), None)
        if opcode in NOT_8086:
            problems.append("%04X: %s (%s) is no 8086 instruction" % (address, text, code.hex()))
        elif WIDE_REGISTER.search(text):
            problems.append("%04X: %s uses a 386 register" % (address, text))
    if expected != stop:
        problems.append("the instructions end at %04X, not at dosProcessorChecked %04X" % (expected, stop))
    return problems


class Machine:
    """The few 8086 instructions a FLAGS test needs, on a FLAGS register
    whose bits 12-15 behave as the given processor's do in real mode."""

    def __init__(self, image, flags_rule):
        self.image = image
        self.rule = flags_rule
        self.registers = {name: 0 for name in REGISTERS16}
        self.registers.update(cs=0x1000, ds=0x0FF0, es=0x0FF0, ss=0x1000, ax=0x1234)
        self.sp = 0xFFFE
        self.stack = {}
        self.flags = flags_rule(0x0202)
        self.calls = []

    def read(self, operand):
        if operand in HALVES:
            register, shift = HALVES[operand]
            return (self.registers[register] >> shift) & 0xFF
        if operand in self.registers:
            return self.registers[operand]
        return int(operand, 0)

    def write(self, operand, value):
        if operand in HALVES:
            register, shift = HALVES[operand]
            kept = self.registers[register] & ~(0xFF << shift)
            self.registers[register] = kept | ((value & 0xFF) << shift)
        else:
            self.registers[operand] = value & 0xFFFF

    def set_zero(self, value):
        self.flags = (self.flags & ~ZERO_FLAG) | (ZERO_FLAG if value & 0xFFFF == 0 else 0)

    def push(self, value):
        self.sp -= 2
        self.stack[self.sp] = value & 0xFFFF

    def pop(self):
        value = self.stack.pop(self.sp)
        self.sp += 2
        return value

    def step(self, text):
        """Runs one instruction; gives the next address when it jumps,
        "exit" when the program ended, None to go on."""
        mnemonic, _, rest = text.partition(" ")
        operands = [o.strip() for o in rest.split(",")] if rest else []
        if mnemonic == "pushf":
            self.push(self.flags)
        elif mnemonic == "popf":
            self.flags = self.rule(self.pop())
        elif mnemonic == "push":
            self.push(self.read(operands[0]))
        elif mnemonic == "pop":
            self.write(operands[0], self.pop())
        elif mnemonic == "mov":
            self.write(operands[0], self.read(operands[1]))
        elif mnemonic in ("and", "or", "test", "cmp"):
            a, b = self.read(operands[0]), self.read(operands[1])
            result = {"and": a & b, "test": a & b, "or": a | b, "cmp": a - b}[mnemonic]
            self.set_zero(result)
            if mnemonic in ("and", "or"):
                self.write(operands[0], result)
        elif mnemonic in ("je", "jz", "jne", "jnz", "jmp"):
            zero = bool(self.flags & ZERO_FLAG)
            taken = {"je": zero, "jz": zero, "jne": not zero, "jnz": not zero, "jmp": True}[mnemonic]
            return int(operands[0], 0) if taken else None
        elif mnemonic == "int" and self.read(operands[0]) == 0x21:
            return self.dos_call()
        else:
            raise ValueError("cannot follow %r" % text)
        return None

    def dos_call(self):
        function = self.registers["ax"] >> 8
        if function == 0x09:
            offset = (self.registers["ds"] - self.registers["cs"]) * 16 + self.registers["dx"]
            end = self.image.find(b"$", max(offset, 0))
            # What DOS would write, cut short enough for a readable failure.
            text = self.image[offset:end][:80] if 0 <= offset and end >= 0 else None
            self.calls.append(("write", text))
            return None
        if function == 0x4C:
            self.calls.append(("exit", self.registers["ax"] & 0xFF))
            return "exit"
        raise ValueError("DOS function %02Xh" % function)


PROCESSORS = [
    ("8086", lambda flags: flags | 0xF000, False),
    ("286", lambda flags: flags & 0x0FFF, False),
    ("386", lambda flags: flags & 0x7FFF, True),
]


def run_problems(instructions, image, stop):
    by_address = {address: index for index, (address, _, _) in enumerate(instructions)}
    problems = []
    for name, rule, passes in PROCESSORS:
        machine = Machine(image, rule)
        start_flags, start_sp = machine.flags, machine.sp
        index, outcome = 0, None
        try:
            for _ in range(1000):
                if index >= len(instructions):
                    outcome = "reached"
                    break
                address, code, text = instructions[index]
                jump = machine.step(text)
                if jump == "exit":
                    outcome = "exit"
                    break
                if jump is None:
                    index += 1
                elif jump == stop:
                    outcome = "reached"
                    break
                elif jump in by_address:
                    index = by_address[jump]
                else:
                    raise ValueError("jump to %04X outside the test" % jump)
        except (ValueError, KeyError) as error:
            problems.append("%s: %s" % (name, error))
            continue
        if passes:
            if outcome != "reached" or machine.calls:
                problems.append("%s: refused (%r, DOS calls %r)" % (name, outcome, machine.calls))
            elif machine.sp != start_sp or machine.flags != start_flags:
                problems.append("%s: left SP %04X, FLAGS %04X (entered with %04X, %04X)"
                                % (name, machine.sp, machine.flags, start_sp, start_flags))
        elif machine.calls != [("write", MESSAGE), ("exit", 1)]:
            problems.append("%s: DOS calls %r, wanted the refusal and exit code 1"
                            % (name, machine.calls))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("programs", nargs="+", help="pairs of EXE and link map")
    options = parser.parse_args()
    if len(options.programs) % 2:
        parser.error("give each program's EXE and link map")
    problems = []
    for exe, link_map in zip(options.programs[::2], options.programs[1::2]):
        entry, image = entry_and_image(exe)
        stop = symbol_address(link_map, "dosProcessorChecked")
        instructions = decode(options.objdump, image, entry, stop)
        found = encoding_problems(instructions, entry, stop)
        found += run_problems(instructions, image, stop)
        name = os.path.basename(exe)
        print("%s %s: %d instructions from %04X to %04X"
              % ("FAIL" if found else "ok  ", name, len(instructions), entry, stop))
        problems += ["%s: %s" % (name, problem) for problem in found]
    for problem in problems:
        print("    " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

-- io over the store (the file layer through the C runtime's stream calls): write, read with
-- every format, seek, lines, append, update modes, remove, rename, and the failures.
local f = assert(io.open("numbers.txt", "w"))
f:write("12 -3.5 0x1F 1e3\n", "line two\n", "  7.25end\n", "last line without end")
print(f:seek("cur"), f:seek("set", 3), f:seek("end"))
f:close()

f = assert(io.open("numbers.txt", "r"))
print(f:read("n", "n", "n", "n"))
print(f:read("l"))
print(f:read("L"))
print(f:read("n"), f:read(3), f:read("l"))
print(f:read("a"))
print(f:read("a"), f:read("l"), f:read("n"), f:read(0))
print(f:seek("set", 0), f:read(5), f:seek("cur"), f:seek("end", -4), f:read("a"))
f:close()

for line in io.lines("numbers.txt") do io.write("[", line, "]") end print()
for a, b in io.lines("numbers.txt", 2, "l") do io.write("<", a, "|", tostring(b), ">") end print()
local n = 0
for line in io.lines("numbers.txt", "L") do n = n + #line end
print("bytes by lines:", n)

f = assert(io.open("numbers.txt", "a"))
f:write("\nappended ", 42, " ", 1.5)
f:close()
f = assert(io.open("numbers.txt", "r+"))
f:write("99")
f:seek("set", 0)
print(f:read("a"))
f:close()

f = assert(io.open("fresh.txt", "w+"))
f:write("abc")
f:seek("set", 1)
print(f:read(1), f:seek("cur"))
f:seek("set", 10)
f:write("Z")
print(f:seek("end"), #f:read("a"), f:seek("set", 0) and #f:read("a"))
f:close()

-- Failures: the result and the error number (the texts are each C library's own).
local function failure(result, _, code) return tostring(result) .. " " .. tostring(code) end
print(os.rename("fresh.txt", "renamed.txt"), io.open("fresh.txt") == nil)
print(failure(io.open("fresh.txt")), failure(os.rename("nothing.txt", "x.txt")))
print(os.remove("renamed.txt"), io.open("renamed.txt") == nil, os.remove("renamed.txt") == nil)
print((pcall(io.lines, "nothing.txt")))
print(io.type(f), io.type(io.stdout), io.type(42))
print(pcall(f.read, f))

local out = io.output()
io.output("via-output.txt")
io.write("through io.write ", 3, "\n")
io.close()
io.output(out)
io.input("via-output.txt")
print(io.read("L"))
io.input():close()

f = assert(io.open("binary.bin", "wb"))
for i = 0, 255 do f:write(string.char(i)) end
f:close()
f = assert(io.open("binary.bin", "rb"))
local all = f:read("a")
f:close()
print(#all, all:byte(1), all:byte(256), all:sub(66, 70))
f = assert(io.open("binary.bin", "rb"))
print(f:read(0), f:seek("end"), f:read(0), f:read(1))
f:close()
os.remove("binary.bin")
os.remove("via-output.txt")
os.remove("numbers.txt")
print(io.open("numbers.txt") == nil, io.write("") == io.stdout)

-- The math library over the C runtime's mathematics. Exact functions are printed in full; the
-- others (within an ulp of the correctly rounded result, as is the build machine's) with 12
-- significant digits. A NaN's sign is no C library's promise: every NaN prints as "nan".
local function show(x, format)
  if x ~= x then return "nan" end
  return string.format(format, x)
end
local exact = {
  floor = math.floor, ceil = math.ceil, abs = math.abs, sqrt = math.sqrt,
  fmod7 = function(x) return math.fmod(x, 7) end, modf = function(x) return (math.modf(x)) end,
  frac = function(x) return select(2, math.modf(x)) end,
}
local inputs = {0, -0.0, 0.5, -0.5, 1.5, -2.5, 2, 10.75, -10.75, 1e300, 5e-324, 2^52 + 0.5, 123456.789}
local names = {}
for k in pairs(exact) do names[#names + 1] = k end
table.sort(names)
for _, name in ipairs(names) do
  io.write(name, ":")
  for _, x in ipairs(inputs) do io.write(" ", show(exact[name](x), "%.17g")) end
  print()
end
local approx = {"exp", "log", "sin", "cos", "tan", "asin", "acos", "atan"}
local args = {-1, -0.5, 0, 0.25, 0.5, 1, 2, 3, 10, 100, 1e-10, 0.7853981633974483}
for _, name in ipairs(approx) do
  io.write(name, ":")
  for _, x in ipairs(args) do io.write(" ", show(math[name](x), "%.12g")) end
  print()
end
for _, x in ipairs({math.log(8, 2), math.log(1000, 10), math.log(2.5, 7), math.atan(1, -1), 2^0.5, 10^-3, (-8)^(1/3), 1.0000001^1e7}) do
  io.write(show(x, "%.12g"), " ")
end
print()
print(math.huge, -math.huge, math.pi, math.maxinteger, math.mininteger, math.ult(1, -1), math.abs(math.mininteger))
print(math.max(1, 5, 3), math.min(2.5, -1, 0), math.max(-0.0, 0), math.fmod(-7, 3), math.fmod(7, -3), show(math.fmod(1, 0.0), "%g"))
print(pcall(math.fmod, 1, 0), math.floor(-3.5), math.ceil(-3.5), math.floor(2^62), math.type(math.floor(1e100)))
print(math.sqrt(-1) ~= math.sqrt(-1), math.exp(1000), math.exp(-1000), math.log(0), math.log(-1) ~= math.log(-1))
math.randomseed(42)
local a, b = math.random(1, 100), math.random()
math.randomseed(42)
print(a == math.random(1, 100), b == math.random(), math.random(5, 5), pcall(math.random, 2, 1))

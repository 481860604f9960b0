-- ProxyResolve as a model calls it, with the proxy configuration the test gives the environment:
-- http_proxy=http://proxy.test:3128 https_proxy=secure.test:443 no_proxy="<local>,.Internal.test,[::1]"
local check = dofile("lib/checks.lua")
local expect = check.expect

assert(os.getenv("http_proxy") == "http://proxy.test:3128" and os.getenv("https_proxy") == "secure.test:443",
       "run this model with the environment its first lines give (tests/CMakeLists.txt sets it)")

local function proxyOf(url)
    local result, proxy = flk.ProxyResolve(url)
    expect(result, 1, "ProxyResolve('" .. url .. "')")
    return proxy
end

expect(proxyOf("http://www.example.org/data"), "http://proxy.test:3128", "http URL")
expect(proxyOf("https://www.example.org/data"), "secure.test:443", "https URL")
expect(proxyOf("HTTPS://User:Secret@WWW.Example.ORG:8443/"), "secure.test:443", "upper-case scheme with user info")
expect(proxyOf("www.example.org/data"), "http://proxy.test:3128", "no scheme: an http URL")
-- The buffer the host passed stays as it was (empty) when no proxy applies.
expect(proxyOf("http://build-server/job"), "", "a name without a dot is local")
expect(proxyOf("http://db.INTERNAL.test/"), "", "a bypassed domain, in another case")
expect(proxyOf("http://[::1]:8080/"), "", "a bypassed IPv6 address")
expect(proxyOf("http://[fe80::2]/"), "http://proxy.test:3128", "another IPv6 address")
check.expectNoErrors("proxy resolution")

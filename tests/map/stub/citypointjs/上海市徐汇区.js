// Test stand-in for the city script of local mode: the city has no boundary points.
var boundarys = [];

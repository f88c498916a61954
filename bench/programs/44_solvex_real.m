A = rand(400, 400); b = rand(400, 1);
tic;
for k=1:3 x = A \ b; end
printf("%g\n", toc * 1000);
